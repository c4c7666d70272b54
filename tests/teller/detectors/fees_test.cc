// Fee detection: the keywords as whole words, the fee types in their order,
// transactions typed "fee" counted by magnitude, pending ones left out, and
// the newest-first order.
#include "teller/detectors/fees.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tx_values.h"

namespace wexo::teller::analytics {
namespace {

using testing::spend;

// Hand-built transactions go through detect_fees, and the JSON report it returns is compared: a
// "fees" list plus a "summary" holding the count and the total. One table gives each transaction a
// call of its own to settle whether it is a fee and of which type, while fee_type is also called
// directly to fix which words win when several match. The remaining tests look at whole lists,
// covering order, ties, rounding and members of the wrong JSON type. An empty list still yields
// both parts of the report, with a total of "$0.00".
TEST(FeesTest, EmptyList) {
  EXPECT_EQ(detect_fees({}), json::parse(R"({"fees": [], "summary": {"count": 0, "total_amount": "$0.00"}})"));
}

// One transaction with its expected outcome. A row whose fee_type is null may leave amount at its
// default, because the loop never reads it; every other row has to give one.
struct FeeCase {
  const char* name;
  json tx;
  const char* fee_type;  // nullptr: no fee
  // The printed magnitude, with a dollar sign and two decimals: an input of "2.5" is expected as
  // "$2.50", and "-29" on a typed fee as "$29.00".
  const char* amount = "";
};

// The type can decide whether a transaction is a fee while the words decide which one: "WIRE
// TRANSFER" is none by itself but a "Wire Fee" once typed "service_charge". The type "transfer"
// keeps even "BANK FEE" out. Digits and marks end a word and letters do not, so "#9*OVERDRAFT-2"
// matches and "OVERDRAFTS PLUS" does not.
TEST(FeesTest, WhichTransactionsAreFeesAndTheirTypes) {
  // The sign matters only without the type "fee": "-12" on a maintenance fee is money in and gives
  // nothing, while a typed fee of "-15" counts as $15.00. Amounts are read from strings, so the
  // row that replaces the string with the number -5 expects no fee.
  const FeeCase cases[] = {
      {"maintenance by keyword", spend("2024-05-01", "12", "MONTHLY MAINTENANCE FEE"), "Account Maintenance", "$12.00"},
      {"pending fee", spend("2024-05-01", "12", "MONTHLY MAINTENANCE FEE", {{"status", "pending"}}), nullptr},
      {"overdraft before atm", spend("2024-05-01", "35", "ATM OVERDRAFT FEE"), "Overdraft / NSF", "$35.00"},
      {"foreign before late", spend("2024-05-01", "3", "FOREIGN TRANSACTION LATE FEE"), "Foreign Transaction", "$3.00"},
      {"wire fee", spend("2024-05-01", "25", "WIRE FEE"), "Wire Fee", "$25.00"},
      {"returned item", spend("2024-05-01", "30", "RETURNED ITEM"), "Bank Fee", "$30.00"},
      {"nsf fee", spend("2024-05-01", "30", "NSF FEE"), "Overdraft / NSF", "$30.00"},
      {"service fee", spend("2024-05-01", "5", "Service Fee"), "Bank Fee", "$5.00"},
      {"late fee", spend("2024-05-01", "29", "CARD LATE FEE"), "Late Fee", "$29.00"},
      {"atm fee", spend("2024-05-01", "2.5", "NON-BANK ATM FEE"), "ATM Fee", "$2.50"},
      {"wire transfer without fee", spend("2024-05-01", "25", "WIRE TRANSFER"), nullptr},
      {"wire transfer as service charge", spend("2024-05-01", "25", "WIRE TRANSFER", {{"tx_type", "service_charge"}}),
       "Wire Fee", "$25.00"},
      {"nsf inside transfer is no overdraft",
       spend("2024-05-01", "10", "TRANSFER FEE", {{"tx_type", "service_charge"}}), "Bank Fee", "$10.00"},
      {"service charge without words", spend("2024-05-01", "7", "CHARGE", {{"tx_type", "service_charge"}}), "Bank Fee",
       "$7.00"},
      {"keyword inside other words", spend("2024-05-01", "14", "CHOCOLATE FEED CO"), nullptr},
      {"keyword with a letter after it", spend("2024-05-01", "14", "OVERDRAFTS PLUS"), nullptr},
      {"keyword between digits and marks", spend("2024-05-01", "14", "#9*OVERDRAFT-2"), "Overdraft / NSF", "$14.00"},
      {"money in is no fee", spend("2024-05-01", "-12", "MONTHLY MAINTENANCE FEE"), nullptr},
      {"typed fee on a depository account", spend("2024-05-01", "3.5", "ATM WITHDRAWAL CHARGE", {{"tx_type", "fee"}}),
       "ATM Fee", "$3.50"},
      {"typed fee on a credit account",
       spend("2024-05-01", "-29", "LATE PAYMENT CHARGE", {{"tx_type", "fee"}, {"account_type", "credit"}}), "Late Fee",
       "$29.00"},
      {"typed fee refunded counts by magnitude", spend("2024-05-01", "-15", "FEE REVERSAL", {{"tx_type", "fee"}}),
       "Bank Fee", "$15.00"},
      {"typed fee of zero", spend("2024-05-01", "0", "CHARGE", {{"tx_type", "fee"}}), nullptr},
      {"typed fee with a number amount", spend("2024-05-01", "5", "CHARGE", {{"tx_type", "fee"}, {"amount", -5}}),
       nullptr},
      {"typed fee pending", spend("2024-05-01", "5", "CHARGE", {{"tx_type", "fee"}, {"status", "pending"}}), nullptr},
      {"transfer type stays out", spend("2024-05-01", "5", "BANK FEE", {{"tx_type", "transfer"}}), nullptr},
  };
  for (const FeeCase& c : cases) {
    const json report = detect_fees({c.tx});
    // Rows without a fee must leave the loop body here, since a null character pointer cannot be
    // turned into a string for the comparisons below.
    if (!c.fee_type) {
      EXPECT_EQ(report["fees"], json::array()) << c.name;
      EXPECT_EQ(report["summary"]["count"], 0) << c.name;
      continue;
    }
    // A fatal check, because indexing an empty constant array is undefined. It ends the whole
    // test, so the rows after a failing one do not run.
    ASSERT_EQ(report["fees"].size(), 1u) << c.name;
    const json& item = report["fees"][0];
    EXPECT_EQ(item["fee_type"], c.fee_type) << c.name;
    EXPECT_EQ(item["amount"], c.amount) << c.name;
    // The text comes back as written, even for "Service Fee", whose mixed case still matches.
    EXPECT_EQ(item["description"], c.tx["description"]) << c.name;
    // With a single fee in the list the total equals that fee's own amount.
    EXPECT_EQ(report["summary"]["total_amount"], c.amount) << c.name;
  }
}

// Each of the first four descriptions fits two types, which fixes their order: overdraft before
// ATM, foreign before late, ATM before wire, late before monthly. Words inside other words do not
// count: "transfer" contains "nsf" and "treatment" contains "atm", yet both end as "Bank Fee", the
// fallback that empty text also gets.
TEST(FeesTest, FeeTypeOrderFirstMatchWins) {
  const std::pair<const char*, const char*> cases[] = {
      {"atm overdraft fee", "Overdraft / NSF"},
      {"foreign transaction late fee", "Foreign Transaction"},
      {"wire fee atm", "ATM Fee"},
      {"late monthly fee", "Late Fee"},
      {"maintenance fee", "Account Maintenance"},
      {"monthly fee", "Account Maintenance"},
      {"transfer fee", "Bank Fee"},
      {"treatment fee", "Bank Fee"},
      {"", "Bank Fee"},
  };
  for (const auto& [description, type] : cases) EXPECT_EQ(fee_type(description), type) << description;
}

TEST(FeesTest, NewestFirstStableAndTotalled) {
  // The dates are out of order, two of them are equal and one is empty. GROCERIES has no fee
  // keyword and must vanish from both the list and the total.
  const std::vector<json> txs = {
      spend("2024-03-01", "10", "BANK FEE A"), spend("2024-05-01", "2.5", "ATM FEE"),
      spend("2024-03-01", "7.25", "BANK FEE B"), spend("", "1", "BANK FEE C"), spend("2024-04-01", "40", "GROCERIES"),
      spend("2024-04-02", "0.125", "BANK FEE D"),
  };
  const json report = detect_fees(txs);
  std::vector<std::string> order;
  for (const json& item : report["fees"]) order.push_back(item["description"]);
  // A and B share 2024-03-01 and keep their input order, so the sort has to be stable. The empty
  // date sorts last, as the oldest.
  EXPECT_EQ(order, (std::vector<std::string>{"ATM FEE", "BANK FEE D", "BANK FEE A", "BANK FEE B", "BANK FEE C"}));
  EXPECT_EQ(report["fees"][4]["date"], "");
  // 0.125 lies exactly between two cents and is expected to print as the even one, 0.12.
  EXPECT_EQ(report["fees"][1]["amount"], "$0.12");
  // The total adds unrounded amounts: 10 + 2.5 + 7.25 + 1 + 0.125 = 20.875, printed as $20.88.
  // Adding the printed amounts would give $20.87.
  EXPECT_EQ(report["summary"], (json{{"count", 5}, {"total_amount", "$20.88"}}));
}

TEST(FeesTest, MissingMembersReadAsEmpty) {
  // A null description and a numeric date stand in for strings. The type "service_charge" is what
  // still makes this a fee, as there are no words left to match.
  json tx = spend("2024-05-01", "5", "x", {{"description", nullptr}, {"date", 20240501}, {"tx_type", "service_charge"}});
  const json report = detect_fees({tx});
  ASSERT_EQ(report["fees"].size(), 1u);
  EXPECT_EQ(report["fees"][0], (json{{"amount", "$5.00"}, {"date", ""}, {"description", ""}, {"fee_type", "Bank Fee"}}));
}

}  // namespace
}  // namespace wexo::teller::analytics
