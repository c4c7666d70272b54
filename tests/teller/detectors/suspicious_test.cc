// Suspicious charges: the three rules and what they pass over, the typical
// amount of an account, the reported-once rule, the clusters (duplicates,
// category runs, labels), the suspicion score and its narrative, and the
// order of the clusters.
#include "teller/detectors/suspicious.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "teller/finance/tx_record.h"
#include "teller/types.h"
#include "tx_values.h"

namespace wexo::teller::analytics {
namespace {

using testing::spend;

// `n` charges of `amount` of type "ach" in `account`, one a day from
// 2023-01-01, so that the account has a typical amount and none of them is
// flagged.
std::vector<json> filler(int n, const std::string& amount, const std::string& account = "chk") {
  // One charge a day keeps the equal amounts from being same-day duplicates, and "ach" is not a
  // purchase type, so the new-merchant rule passes them over. The days run on from 2023-01-01,
  // well before the 2024 charges the tests add.
  std::vector<json> txs;
  for (int i = 0; i < n; ++i) {
    txs.push_back(spend(*add_days("2023-01-01", i), amount, "GROCER", {{"account_id", account}, {"tx_type", "ach"}}));
  }
  return txs;
}

// Takes the base list by value and appends to that copy. The added charges come after the filler
// in input order, which matters because input order settles which record of a repeated id is
// reported and how equal dates are arranged.
std::vector<json> plus(std::vector<json> txs, const std::vector<json>& more) {
  txs.insert(txs.end(), more.begin(), more.end());
  return txs;
}

// The index `i` is a position in the reported list, which is newest first, and not a position in
// the input. Callers check the count beforehand, because the lookup on a const json does no bounds
// handling.
std::vector<std::string> reasons_of(const json& result, std::size_t i) {
  std::vector<std::string> reasons;
  for (const json& r : result["suspicious_transactions"][i]["reasons"]) reasons.push_back(r);
  return reasons;
}

// All four members are present even with nothing to report, the lists as empty arrays and the
// counts as 0.
TEST(SuspiciousTest, EmptyList) {
  EXPECT_EQ(detect_suspicious({}),
            json::parse(R"({"clusters": [], "cluster_count": 0, "count": 0, "suspicious_transactions": []})"));
}

// One row of the table below: the whole input, and the reasons expected on the single record it
// should flag. A row can therefore not describe an input that flags two records.
struct FlagCase {
  const char* name;
  std::vector<json> txs;
  std::vector<std::string> reasons;  // of the one flagged record; empty: nothing flagged
};

// The typical amount is the mean of the account's charges that take part, the tested charge
// included. Nine charges of 10 and one of 300 give 390 / 10 = $39.00, and twenty of 10 with one of
// 900 give 1100 / 21 = $52.38. A lone charge equals its own mean, so it cannot stand out.
TEST(SuspiciousTest, WhatIsFlaggedAndWhy) {
  // Marks a charge as a purchase, which the new-merchant rule requires. Rows using it mostly start
  // from two fillers of 1000: with a charge of 750 the mean is 2750 / 3 = 916.67, so the charge is
  // below the typical amount and the new-merchant rule is tested alone.
  const json pos = {{"tx_type", "pos"}};
  // Several rows pin which charges enter the mean. The check does: (90 + 5000 + 600) / 11 =
  // 517.27, too high for 600 to be flagged. In the last row the deposit-typed twin does not: the
  // mean is (90 + 800) / 10 = $89.00. That twin still counts as a same-day match, yet it does not
  // make the merchant known, so all three reasons appear.
  const FlagCase cases[] = {
      {"unusually large", plus(filler(9, "10"), {spend("2024-05-01", "300", "BIG TV", {{"tx_type", "ach"}})}),
       {"Unusually large -- $300.00 vs your typical $39.00"}},
      {"pending never enters the typical amount",
       plus(filler(9, "10"), {spend("2024-05-01", "10000", "X", {{"status", "pending"}}),
                              spend("2024-05-01", "300", "BIG TV", {{"tx_type", "ach"}})}),
       {"Unusually large -- $300.00 vs your typical $39.00"}},
      {"a check enters the typical amount",
       plus(filler(9, "10"), {spend("2024-04-01", "5000", "CHECK 1001", {{"tx_type", "check"}}),
                              spend("2024-05-01", "600", "BIG TV", {{"tx_type", "ach"}})}),
       {}},
      {"excluded descriptions stay out of the typical amount",
       plus(filler(9, "10"), {spend("2024-04-01", "5000", "BANK OF AMERICA DES:PAYMENT"),
                              spend("2024-05-01", "300", "BIG TV", {{"tx_type", "ach"}})}),
       {"Unusually large -- $300.00 vs your typical $39.00"}},
      {"tax with a blank is excluded", plus(filler(20, "10"), {spend("2024-05-01", "900", "US TAX PAYMENT")}), {}},
      {"taxi is not tax",
       plus(filler(20, "10"), {spend("2024-05-01", "900", "CITY TAXI", {{"tx_type", "ach"}})}),
       {"Unusually large -- $900.00 vs your typical $52.38"}},
      {"exactly 100 is never unusually large",
       plus(filler(40, "1"), {spend("2024-05-01", "100", "BIG TV", {{"tx_type", "ach"}})}), {}},
      {"just over 100", plus(filler(40, "1"), {spend("2024-05-01", "100.01", "BIG TV", {{"tx_type", "ach"}})}),
       {"Unusually large -- $100.01 vs your typical $3.41"}},
      {"the typical amount includes the charge", {spend("2024-05-01", "5000", "BIG TV", {{"tx_type", "ach"}})}, {}},
      {"new merchant pos", plus(filler(2, "1000"), {spend("2024-05-01", "750", "LUXURY GOODS", pos)}),
       {"Large charge ($750.00) from a merchant not seen before"}},
      {"new merchant card payment", plus(filler(2, "1000"), {spend("2024-05-01", "750", "LUXURY GOODS")}),
       {"Large charge ($750.00) from a merchant not seen before"}},
      {"new merchant digital payment",
       plus(filler(2, "1000"), {spend("2024-05-01", "750", "LUXURY GOODS", {{"tx_type", "digital_payment"}})}),
       {"Large charge ($750.00) from a merchant not seen before"}},
      {"new merchant rule needs a purchase type",
       plus(filler(2, "1000"), {spend("2024-05-01", "750", "LUXURY GOODS", {{"tx_type", "ach"}})}), {}},
      {"new merchant rule without a type",
       plus(filler(2, "1000"), {spend("2024-05-01", "750", "LUXURY GOODS", {{"tx_type", nullptr}})}), {}},
      {"exactly 500 is never a large charge",
       plus(filler(2, "1000"), {spend("2024-05-01", "500", "LUXURY GOODS", pos)}), {}},
      {"a pending charge makes the merchant known",
       plus(filler(2, "1000"), {spend("2024-04-01", "20", "LUXURY GOODS", {{"status", "pending"}}),
                                spend("2024-05-01", "750", "LUXURY GOODS", pos)}),
       {}},
      {"a wire makes the merchant known",
       plus(filler(2, "1000"), {spend("2024-04-01", "20", "LUXURY GOODS", {{"tx_type", "wire"}}),
                                spend("2024-05-01", "750", "LUXURY GOODS", pos)}),
       {}},
      {"a deposit-typed charge does not",
       plus(filler(2, "1000"), {spend("2024-04-01", "20", "LUXURY GOODS", {{"tx_type", "deposit"}}),
                                spend("2024-05-01", "750", "LUXURY GOODS", pos)}),
       {"Large charge ($750.00) from a merchant not seen before"}},
      {"a fee-typed charge takes no part",
       plus(filler(2, "1000"), {spend("2024-04-01", "20", "LUXURY GOODS", {{"tx_type", "fee"}}),
                                spend("2024-05-01", "750", "LUXURY GOODS", pos)}),
       {"Large charge ($750.00) from a merchant not seen before"}},
      {"atm is never flagged", plus(filler(9, "10"), {spend("2024-05-01", "300", "ATM 42", {{"tx_type", "atm"}})}), {}},
      {"wire is never flagged", plus(filler(9, "10"), {spend("2024-05-01", "300", "WIRE", {{"tx_type", "wire"}})}), {}},
      {"pending is never flagged",
       plus(filler(9, "10"), {spend("2024-05-01", "300", "BIG TV", {{"tx_type", "ach"}, {"status", "pending"}})}), {}},
      {"a pending twin still counts as the same day",
       plus(filler(9, "100"), {spend("2024-05-01", "19.99", "NETFLIX", {{"status", "pending"}}),
                               spend("2024-05-01", "19.99", "NETFLIX")}),
       {"Possible duplicate -- same amount ($19.99) same day"}},
      {"amounts that read the same to the cent are the same amount",
       plus(filler(9, "100"), {spend("2024-05-01", "19.994", "NETFLIX", {{"status", "pending"}}),
                               spend("2024-05-01", "20.00", "NETFLIX", {{"status", "pending"}}),
                               spend("2024-05-01", "19.99", "NETFLIX")}),
       {"Possible duplicate -- same amount ($19.99) same day"}},
      {"a cent apart is another amount",
       plus(filler(9, "100"), {spend("2024-05-01", "19.98", "NETFLIX", {{"status", "pending"}}),
                               spend("2024-05-01", "19.99", "NETFLIX")}),
       {}},
      {"all three reasons in order",
       plus(filler(9, "10"), {spend("2024-05-01", "800", "LUXURY GOODS", {{"tx_type", "deposit"}}),
                              spend("2024-05-01", "800", "LUXURY GOODS", {{"tx_type", "pos"}})}),
       {"Unusually large -- $800.00 vs your typical $89.00", "Large charge ($800.00) from a merchant not seen before",
        "Possible duplicate -- same amount ($800.00) same day"}},
  };
  for (const FlagCase& c : cases) {
    const json result = detect_suspicious(c.txs);
    // An empty reason list means that nothing at all may be flagged, filler included, so the count
    // is the whole check and there is no record to read.
    if (c.reasons.empty()) {
      EXPECT_EQ(result["count"], 0) << c.name;
      continue;
    }
    // The count must be exactly 1 before the first record is read. A failure here ends the whole
    // test, so rows after the failing one are not run.
    ASSERT_EQ(result["count"], 1) << c.name;
    EXPECT_EQ(reasons_of(result, 0), c.reasons) << c.name;
  }
}

// Checks the full record at once, so a member added to or dropped from the output fails here. The
// typical amount is (90 + 1234.50) / 10 = $132.45. The merchant is the text before "DES:", while
// the clean description keeps the "SALE" part and drops the id.
TEST(SuspiciousTest, FlaggedRecord) {
  const std::vector<json> txs = plus(
      filler(9, "10"),
      {spend("2024-05-01", "1234.5", "BEST BUY DES:SALE ID:77",
             {{"tx_type", "ach"}, {"account_name", "Everyday"}, {"account_last_four", "4821"}, {"institution", "Bank"},
              {"category", "Shopping"}, {"counterparty_name", "Best Buy"}, {"id", "bb-1"}})});
  const json result = detect_suspicious(txs);
  ASSERT_EQ(result["count"], 1);
  EXPECT_EQ(result["suspicious_transactions"][0], (json{
      {"id", "bb-1"}, {"date", "2024-05-01"}, {"description", "BEST BUY DES:SALE ID:77"},
      {"parsed_merchant", "BEST BUY"}, {"clean_description", "BEST BUY --- SALE"}, {"amount", "$1234.50"},
      {"account", "Everyday ...4821"}, {"institution", "Bank"},
      {"reasons", {"Unusually large -- $1234.50 vs your typical $132.45"}}, {"tx_type", "ach"},
      {"category", "Shopping"}, {"counterparty_name", "Best Buy"}, {"account_id", "chk"}}));
}

// Null members come out as empty strings instead of nulls. The account text joins name and last
// four digits around " ...", so with both empty just that separator is left.
TEST(SuspiciousTest, MissingMembersReadAsEmpty) {
  json tx = spend("2024-05-01", "5000", "LUXURY GOODS", {{"id", nullptr}, {"account_id", nullptr}});
  // Both charges are 5000 in the same unnamed account, so the mean is 5000 and neither is
  // unusually large. The "ach" one is outside the new-merchant rule, which leaves LUXURY GOODS as
  // the one flagged record, and the differing merchants keep the pair from being duplicates.
  const json result =
      detect_suspicious({spend("2024-05-01", "5000", "OTHER", {{"account_id", nullptr}, {"tx_type", "ach"}}), tx});
  ASSERT_EQ(result["count"], 1);
  const json& record = result["suspicious_transactions"][0];
  EXPECT_EQ(record["id"], "");
  EXPECT_EQ(record["account"], " ...");
  EXPECT_EQ(record["account_id"], "");
  EXPECT_EQ(record["category"], "");
}

// Each of the four charges would be flagged on its own as a large charge from a new merchant. The
// two null ids read as the same empty id, so they too are reported once, by the first of them in
// input order. That leaves two records out of four.
TEST(SuspiciousTest, ReportedAtMostOncePerId) {
  std::vector<json> txs = filler(2, "1000");
  txs.push_back(spend("2024-05-01", "700", "ALPHA GOODS", {{"id", "same"}}));
  txs.push_back(spend("2024-05-02", "700", "BRAVO GOODS", {{"id", "same"}}));
  txs.push_back(spend("2024-05-03", "700", "CHARLIE GOODS", {{"id", nullptr}}));
  txs.push_back(spend("2024-05-04", "700", "DELTA GOODS", {{"id", nullptr}}));
  const json result = detect_suspicious(txs);
  ASSERT_EQ(result["count"], 2);
  EXPECT_EQ(result["suspicious_transactions"][0]["date"], "2024-05-03") << "newest first";
  EXPECT_EQ(result["suspicious_transactions"][1]["date"], "2024-05-01") << "the first of id \"same\"";
}

// The three charges of 700 stay under the mean of 4100 / 5 = 820, so they are flagged for the
// merchant alone. "a" and "c" share a date and keep their input order, behind the newer "b".
TEST(SuspiciousTest, NewestFirstStable) {
  const std::vector<json> txs = plus(filler(2, "1000"), {spend("2024-05-01", "700", "ALPHA SHOP", {{"id", "a"}}),
                                                         spend("2024-06-01", "700", "BRAVO SHOP", {{"id", "b"}}),
                                                         spend("2024-05-01", "700", "CHARLIE SHOP", {{"id", "c"}})});
  const json result = detect_suspicious(txs);
  ASSERT_EQ(result["count"], 3);
  EXPECT_EQ(result["suspicious_transactions"][0]["id"], "b");
  EXPECT_EQ(result["suspicious_transactions"][1]["id"], "a");
  EXPECT_EQ(result["suspicious_transactions"][2]["id"], "c");
}

// The cluster members that most tests compare, copied into plain types so that a failed check
// prints a short value instead of a whole json cluster.
struct ClusterView {
  std::string label;
  std::string suspicion;
  std::string narrative;
  std::size_t count;
};

std::vector<ClusterView> clusters_of(const json& result) {
  std::vector<ClusterView> views;
  for (const json& c : result["clusters"]) views.push_back({c["label"], c["suspicion"], c["narrative"], c["transaction_count"]});
  return views;
}

// Compares clusters by position, so the expected list must be in output order. The size check
// comes first because the loop indexes both lists. Its ASSERT returns from this helper only; the
// calling test carries on after a mismatch.
void expect_clusters(const json& result, const std::vector<ClusterView>& expected, const char* name) {
  const auto got = clusters_of(result);
  ASSERT_EQ(got.size(), expected.size()) << name;
  EXPECT_EQ(result["cluster_count"], expected.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].label, expected[i].label) << name << " #" << i;
    EXPECT_EQ(got[i].suspicion, expected[i].suspicion) << name << " #" << i;
    EXPECT_EQ(got[i].narrative, expected[i].narrative) << name << " #" << i;
    EXPECT_EQ(got[i].count, expected[i].count) << name << " #" << i;
  }
}

// The two charges of 19.99 lie far below the typical amount of the account, so being duplicates is
// the sole reason for flagging them. Records with no other reason form a cluster labelled with the
// merchant.
TEST(SuspiciousTest, DuplicateClusters) {
  const std::vector<json> pair = plus(filler(9, "100"), {spend("2024-05-01", "19.99", "NETFLIX"),
                                                         spend("2024-05-01", "19.99", "NETFLIX")});
  const json both = detect_suspicious(pair);
  // Both twins are reported, which depends on `spend` giving them different ids; with a shared id
  // the second would be dropped.
  EXPECT_EQ(both["count"], 2);
  expect_clusters(both,
                  {{"Duplicate NETFLIX", "LOW",
                    "2 transactions at NETFLIX on 2024-05-01, totaling $39.98. This looks like a normal spending pattern.",
                    2}},
                  "both flagged");
  EXPECT_EQ(both["clusters"][0]["id"], "cluster_0");
  EXPECT_EQ(both["clusters"][0]["date_range"], (json{{"from", "2024-05-01"}, {"to", "2024-05-01"}}));

  // The pending twin triggers the duplicate rule but is never a member, so the cluster holds one
  // charge and totals $19.99 instead of $39.98. A cluster of one scores higher than a pair, which
  // lifts it from LOW to MEDIUM.
  const std::vector<json> one = plus(filler(9, "100"), {spend("2024-05-01", "19.99", "NETFLIX", {{"status", "pending"}}),
                                                        spend("2024-05-01", "19.99", "NETFLIX")});
  expect_clusters(detect_suspicious(one),
                  {{"Duplicate NETFLIX", "MEDIUM",
                    "1 transaction at NETFLIX on 2024-05-01, totaling $19.99. Worth reviewing for accuracy.", 1}},
                  "one flagged");
}

// The mean is (200 + 600) / 22 = 36.36, so both charges are large as well as duplicates. A second
// reason sends them to the cluster of their category, and no "Duplicate BIG TV" cluster appears
// beside it: a record belongs to one cluster.
TEST(SuspiciousTest, DuplicateAndLargeGoesToTheCategory) {
  const std::vector<json> txs =
      plus(filler(20, "10"), {spend("2024-05-01", "300", "BIG TV", {{"tx_type", "ach"}, {"category", "Electronics"}}),
                             spend("2024-05-01", "300", "BIG TV", {{"tx_type", "ach"}, {"category", "Electronics"}})});
  const json result = detect_suspicious(txs);
  ASSERT_EQ(result["count"], 2);
  expect_clusters(result,
                  {{"Electronics", "LOW",
                    "2 transactions at BIG TV on 2024-05-01, totaling $600.00. This looks like a normal spending pattern.",
                    2}},
                  "large and duplicate");
}

// A charge meant to be flagged by size alone: "ach" keeps it outside the new-merchant rule. The
// caller must supply enough filler to hold the mean down and an amount above 100, or nothing is
// flagged.
json large(const std::string& date, const std::string& amount, const std::string& description,
           const std::string& category) {
  return spend(date, amount, description, {{"tx_type", "ach"}, {"category", category}});
}

// A run is the flagged charges of one category in which neighbours are at most 45 days apart. From
// 2024-01-01 to 2024-02-15 is 30 + 15 = 45 days and stays together; one day more starts a second
// cluster.
TEST(SuspiciousTest, RunsSplitAt46Days) {
  const json apart45 = detect_suspicious(plus(filler(40, "1"), {large("2024-01-01", "300", "ALPHA", "Electronics"),
                                                                large("2024-02-15", "300", "BRAVO", "Electronics")}));
  EXPECT_EQ(apart45["cluster_count"], 1);
  const json apart46 = detect_suspicious(plus(filler(40, "1"), {large("2024-01-01", "300", "ALPHA", "Electronics"),
                                                                large("2024-02-16", "300", "BRAVO", "Electronics")}));
  EXPECT_EQ(apart46["cluster_count"], 2);
  // As text, "2024-99-01" sorts between the two readable dates. Neither gap can be measured, so
  // the charges of 2024-01-01 and 2025-01-01 end up in one cluster although a year lies between
  // them.
  const json unreadable = detect_suspicious(plus(filler(40, "1"), {large("2024-01-01", "300", "ALPHA", "Electronics"),
                                                                   large("2024-99-01", "300", "BRAVO", "Electronics"),
                                                                   large("2025-01-01", "300", "CHARLIE", "Electronics")}));
  EXPECT_EQ(unreadable["cluster_count"], 1)
      << "an unreadable date joins the run, and the next is compared with it, so nothing splits";
}

TEST(SuspiciousTest, SingleUncategorizedTwelveThousandIsHigh) {
  const json result = detect_suspicious(plus(filler(20, "10"), {large("2024-05-01", "12000", "GOLD DEALER", "Uncategorized")}));
  ASSERT_EQ(result["count"], 1);
  // Exactly one reason matters here: the charge is "ach", so it is flagged for its size and
  // nothing else, and the HIGH below comes from that case of the score.
  ASSERT_EQ(reasons_of(result, 0).size(), 1u);
  expect_clusters(result,
                  {{"Uncategorized", "HIGH",
                    "1 transaction at GOLD DEALER on 2024-05-01, totaling $12000.00. This is genuinely unusual for "
                    "your spending patterns.",
                    1}},
                  "12,000");
}

// The mean is (3000 + 2100) / 6 = 850, above each of the three charges, so they are flagged as new
// merchants and not for size. The gaps are 20 days each, which keeps one run although its ends are
// 40 days apart. The narrative names the merchants in alphabetical order, not by date.
TEST(SuspiciousTest, ThreeTravelChargesOverFortyDaysAreLow) {
  const json travel = {{"tx_type", "pos"}, {"category", "Travel"}};
  const json result = detect_suspicious(plus(filler(3, "1000"), {spend("2024-05-01", "600", "DELTA AIR", travel),
                                                                 spend("2024-05-21", "700", "HILTON HOTELS", travel),
                                                                 spend("2024-06-10", "800", "HERTZ RENTAL", travel)}));
  ASSERT_EQ(result["count"], 3);
  // Record 0 is the newest, the charge of 800 on 2024-06-10.
  EXPECT_EQ(reasons_of(result, 0), (std::vector<std::string>{"Large charge ($800.00) from a merchant not seen before"}));
  expect_clusters(result,
                  {{"Travel", "LOW",
                    "3 transactions at DELTA AIR, HERTZ RENTAL, HILTON HOTELS between 2024-05-01 and 2024-06-10, "
                    "totaling $2100.00. This appears to be travel-related spending.",
                    3}},
                  "travel");
}

// A run is relabelled when more than half of its charges match a theme: two of three is enough,
// two of four is not. Home improvement is preferred when both themes have a majority. Only some
// categories give way to a theme; Housing keeps its name even with three matching merchants. The
// closing sentence follows the final label.
TEST(SuspiciousTest, RunLabels) {
  struct Case {
    const char* name;
    std::vector<std::string> descriptions;
    std::string category;
    std::string label;
    std::string closing;
  };
  const Case cases[] = {
      {"two of three home depot", {"HOME DEPOT #1", "THE HOME DEPOT 2", "ACME"}, "Shopping", "Home Improvement",
       "This appears to be a home improvement project."},
      {"one of three home depot", {"HOME DEPOT #1", "BRAVO", "ACME"}, "Shopping", "Shopping",
       "This looks like a normal spending pattern."},
      {"moving when uncategorized", {"U-HAUL 12", "PODS 7", "ACME"}, "Uncategorized", "Moving",
       "This appears to be related to a move."},
      {"half is not more than half", {"U-HAUL 12", "ACME", "BRAVO", "PODS"}, "Uncategorized", "Uncategorized",
       "This looks like a normal spending pattern."},
      {"home improvement wins over moving", {"HOME DEPOT MOVING", "LOWES MOVING", "U-HAUL"}, "Shopping",
       "Home Improvement", "This appears to be a home improvement project."},
      {"other categories keep their name", {"HOME DEPOT #1", "HOME DEPOT #2", "LOWES"}, "Housing", "Housing",
       "This looks like a normal spending pattern."},
  };
  for (const Case& c : cases) {
    // Sixty charges of 1 keep the mean near 10 even with four charges of 150, (60 + 600) / 64 =
    // 10.31, so each described charge is flagged.
    std::vector<json> txs = filler(60, "1");
    int day = 1;
    for (const std::string& d : c.descriptions) {
      // The day is a single digit after "0", so a case can hold at most nine descriptions.
      // Consecutive days keep the charges in one run and prevent same-day duplicates.
      txs.push_back(large("2024-05-0" + std::to_string(day++), "150", d, c.category));
    }
    const json result = detect_suspicious(txs);
    ASSERT_EQ(result["cluster_count"], 1) << c.name;
    EXPECT_EQ(result["clusters"][0]["label"], c.label) << c.name;
    const std::string narrative = result["clusters"][0]["narrative"];
    EXPECT_TRUE(narrative.ends_with(c.closing)) << c.name << ": " << narrative;
  }
}

// A flagged record as detect_suspicious writes it, with the members that
// assemble_cluster reads.
json record(const std::string& merchant, const std::string& amount, const std::string& date,
            std::vector<std::string> reasons = {"Large charge ($1.00) from a merchant not seen before"}) {
  return {{"parsed_merchant", merchant}, {"amount", amount}, {"date", date}, {"reasons", reasons},
          {"account", "Card ...1234"}};
}

// The members are given newest first, so the range has to come from the earliest and latest date
// and not from the first and last member. The total is 999.99 + 899.99 = 1899.98, summed from the
// amount texts.
TEST(SuspiciousTest, AssembleClusterNarrative) {
  const json cluster = assemble_cluster("cluster_7", "Electronics", "Uncategorized",
                                        {record("Best Buy", "$999.99", "2024-03-04"),
                                         record("Best Buy", "$899.99", "2024-03-01")});
  EXPECT_EQ(cluster["narrative"],
            "2 transactions at Best Buy between 2024-03-01 and 2024-03-04, totaling $1899.98. Worth reviewing for "
            "accuracy.");
  EXPECT_EQ(cluster["id"], "cluster_7");
  EXPECT_EQ(cluster["label"], "Electronics");
  EXPECT_EQ(cluster["suspicion"], "MEDIUM");
  EXPECT_EQ(cluster["date_range"], (json{{"from", "2024-03-01"}, {"to", "2024-03-04"}}));
  EXPECT_EQ(cluster["total_amount"], "$1899.98");
  EXPECT_EQ(cluster["transaction_count"], 2);
  EXPECT_EQ(cluster["account"], "Card ...1234");
  EXPECT_EQ(cluster["transactions"][0]["amount"], "$999.99") << "members in the order given";
  // The category is an input to the score and the wording, and is not written to the cluster.
  EXPECT_FALSE(cluster.contains("category"));
}

// The sums beside the cases show the bounds of the levels: 4 is HIGH, 1 to 3 are MEDIUM and -1 is
// LOW. A total over 10000 adds 3, so at exactly 10000 the first case falls from 4 to 1. An
// unreadable date or amount is tolerated: the first earns no deduction for a long span, the second
// adds nothing to the total.
TEST(SuspiciousTest, AssembleClusterScore) {
  const std::vector<std::string> only_large = {"Unusually large -- $1.00 vs your typical $1.00"};
  // Label and category are separate inputs because the score looks at both: an everyday category
  // lowers it even under another label, but the same name in both places is deducted once.
  struct Case {
    const char* name;
    std::string label;
    std::string category;
    std::vector<json> members;
    std::string suspicion;
  };
  const Case cases[] = {
      {"single uncategorized over 10000 only large", "Uncategorized", "Uncategorized",
       {record("A", "$12000.00", "2024-01-01", only_large)}, "HIGH"},  // 0 - 1 + 3 + 1 + 1 = 4
      {"exactly 10000 is not over", "Uncategorized", "Uncategorized",
       {record("A", "$10000.00", "2024-01-01", only_large)}, "MEDIUM"},  // 1
      {"one member", "Electronics", "Electronics", {record("A", "$1.00", "2024-01-01")}, "MEDIUM"},  // 1
      {"one member everyday category", "Electronics", "Travel", {record("A", "$1.00", "2024-01-01")}, "LOW"},  // -1
      {"everyday label and category count once", "Travel", "Travel",
       {record("A", "$20000.00", "2024-01-01"), record("B", "$1.00", "2024-01-02")}, "MEDIUM"},  // -2 + 3
      {"30 days apart", "X", "Uncategorized",
       {record("A", "$20000.00", "2024-01-01"), record("B", "$1.00", "2024-01-31")}, "HIGH"},  // 3 + 1
      {"31 days apart", "X", "Uncategorized",
       {record("A", "$20000.00", "2024-01-01"), record("B", "$1.00", "2024-02-01")}, "MEDIUM"},  // -1 + 3 + 1
      {"unreadable dates never lower it", "X", "Uncategorized",
       {record("A", "$20000.00", "2024-01-01"), record("B", "$1.00", "2024-99-01")}, "HIGH"},
      {"three members", "X", "Uncategorized",
       {record("A", "$20000.00", "2024-01-01"), record("B", "$1", "2024-01-02"), record("C", "1", "2024-01-03")},
       "MEDIUM"},  // -2 + 3 + 1
      {"unreadable amounts count as 0", "X", "Uncategorized", {record("A", "lots", "2024-01-01")}, "MEDIUM"},
      {"no members", "X", "X", {}, "LOW"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assemble_cluster("cluster_0", c.label, c.category, c.members)["suspicion"], c.suspicion) << c.name;
  }
  // With no members there is nothing to take an account, a date or a merchant from. The texts
  // become empty, which leaves the gaps in the narrative, and the total is zero.
  const json empty = assemble_cluster("cluster_0", "X", "X", {});
  EXPECT_EQ(empty["narrative"], "0 transactions at  on , totaling $0.00. This looks like a normal spending pattern.");
  EXPECT_EQ(empty["account"], "");
  EXPECT_EQ(empty["date_range"], (json{{"from", ""}, {"to", ""}}));
}

// Up to three different merchants are listed by name, sorted and without repeats. From four on the
// text gives their number and the label in lower case instead.
TEST(SuspiciousTest, MerchantsText) {
  std::vector<json> five;
  for (const char* m : {"E", "D", "C", "B", "A"}) five.push_back(record(m, "$1.00", "2024-01-01"));
  EXPECT_EQ(assemble_cluster("c", "Shopping", "Shopping", five)["narrative"],
            "5 transactions at 5 shopping merchants on 2024-01-01, totaling $5.00. This looks like a normal spending "
            "pattern.");
  // Four transactions but three distinct merchants, so the names are listed: the limit applies to
  // merchants after repeats are removed, while the transaction count keeps all four.
  const std::vector<json> repeats = {record("B", "$1.00", "2024-01-01"), record("A", "$1.00", "2024-01-01"),
                                     record("B", "$1.00", "2024-01-01"), record("C", "$1.00", "2024-01-01")};
  EXPECT_TRUE(assemble_cluster("c", "Shopping", "Shopping", repeats)["narrative"].get<std::string>().starts_with(
      "4 transactions at A, B, C on"));
  // Four is the smallest number of merchants that switches to the counted form. Lowering ASCII
  // letters alone would leave the accented capitals of this label unchanged.
  std::vector<json> greek;
  for (const char* m : {"A", "B", "C", "D"}) greek.push_back(record(m, "$1.00", "2024-01-01"));
  EXPECT_TRUE(assemble_cluster("c", "\u00c9T\u00c9", "X", greek)["narrative"].get<std::string>().starts_with(
      "4 transactions at 4 \u00e9t\u00e9 merchants"))
      << "the label in full Unicode lower case";
}

// The oldest cluster comes first here, which shows that the level outranks the date.
TEST(SuspiciousTest, ClusterOrder) {
  // HIGH: one uncategorized charge over 10000 (in an account of its own,
  // so that it does not raise the other's typical amount). MEDIUM: single
  // uncategorized charges. LOW: a duplicate pair.
  std::vector<json> txs = plus(filler(60, "1"), filler(20, "10", "vault"));
  txs.push_back(spend("2024-01-10", "15000", "GOLD DEALER", {{"tx_type", "ach"}, {"category", "Uncategorized"},
                                                            {"account_id", "vault"}}));
  // The two Uncategorized charges are 92 days apart, past the 45-day limit, so they form two
  // clusters instead of one.
  txs.push_back(large("2024-03-10", "200", "SMALL ONE", "Uncategorized"));
  txs.push_back(large("2024-06-10", "900", "BIG ONE", "Uncategorized"));
  txs.push_back(spend("2024-07-01", "9.99", "APP STORE", {{"category", "Electronics"}}));
  txs.push_back(spend("2024-07-01", "9.99", "APP STORE", {{"category", "Electronics"}}));
  const json result = detect_suspicious(txs);
  std::vector<std::string> order;
  for (const json& c : result["clusters"]) order.push_back(c["suspicion"].get<std::string>() + " " + c["total_amount"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"HIGH $15000.00", "MEDIUM $900.00", "MEDIUM $200.00", "LOW $19.98"}));
}

// Same category and neighbouring days, so the two charges would share a run if accounts were not
// kept apart. The filler amounts differ between the accounts because both fillers fall on the same
// dates.
TEST(SuspiciousTest, ClustersPerAccount) {
  std::vector<json> txs = plus(filler(20, "1", "chk"), filler(20, "2", "card"));  // no same-day twins
  txs.push_back(spend("2024-05-01", "300", "A", {{"tx_type", "ach"}, {"account_id", "chk"}, {"category", "Electronics"}}));
  txs.push_back(spend("2024-05-02", "300", "B", {{"tx_type", "ach"}, {"account_id", "card"}, {"category", "Electronics"}}));
  const json result = detect_suspicious(txs);
  EXPECT_EQ(result["cluster_count"], 2);
  std::vector<std::string> ids;
  for (const json& c : result["clusters"]) ids.push_back(c["id"]);
  // Sorted because this test checks that the ids are unique and numbered from 0, not which cluster
  // comes first.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"cluster_0", "cluster_1"}));
}

// The values as stored records, every member a text (a missing category
// reads "Uncategorized" from a record, so each value here names one).
struct Records {
  std::vector<CachedTransaction> txs;
  finance::TxAccount account{"depository", "Checking", "1234", "Bank"};
  std::vector<finance::TxRecord> records;

  explicit Records(const std::vector<json>& values) {
    for (const json& v : values) {
      // The "" default covers an absent member only. A member that is present but null makes the
      // json library throw, so the values passed in must hold texts.
      CachedTransaction tx;
      tx.id = v.value("id", "");
      tx.account_id = v.value("account_id", "");
      tx.amount = v.value("amount", "");
      tx.date = v.value("date", "");
      tx.description = v.value("description", "");
      tx.category = v.value("category", "");
      tx.tx_type = v.value("tx_type", "");
      tx.status = v.value("status", "");
      txs.push_back(std::move(tx));
    }
    // Runs after the first loop has finished, because a `push_back` into `txs` can reallocate and
    // would invalidate pointers taken earlier.
    for (const CachedTransaction& tx : txs) records.push_back({&tx, &account});
  }
};

// Works on its own copy and returns it, replacing a category the value already has.
json with_category(json tx, const char* category) {
  tx["category"] = category;
  return tx;
}

// Three clusters: a HIGH one (one huge uncategorised charge on the card), a
// MEDIUM one (a one-member duplicate, its twin pending) and a LOW one (three
// travel charges, unusually large for the checking account).
std::vector<json> three_levels() {
  std::vector<json> txs;
  // The filler gets a category because a missing one would read differently from values and from
  // stored records. The amounts 10 and 11 differ as the two accounts share their dates.
  for (const json& tx : plus(filler(40, "10"), filler(40, "11", "card"))) txs.push_back(with_category(tx, "Groceries"));
  for (const json& tx : std::vector<json>{
           with_category(spend("2024-03-01", "12000", "ODD THING", {{"tx_type", "ach"}, {"account_id", "card"}}),
                         "Uncategorized"),
           with_category(spend("2024-04-01", "19.99", "NETFLIX", {{"status", "pending"}}), "Entertainment"),
           with_category(spend("2024-04-01", "19.99", "NETFLIX"), "Entertainment"),
           with_category(spend("2024-05-01", "600", "AIRLINE A", {{"tx_type", "ach"}}), "Travel"),
           with_category(spend("2024-05-10", "900", "AIRLINE B", {{"tx_type", "ach"}}), "Travel"),
           with_category(spend("2024-05-20", "700", "AIRLINE C", {{"tx_type", "ach"}}), "Travel")}) {
    txs.push_back(tx);
  }
  return txs;
}

std::vector<std::string> member_descriptions(const json& list) {
  std::vector<std::string> out;
  for (const json& record : list) out.push_back(record["description"]);
  return out;
}

// With a limit of 1000 nothing is cut, so the version over stored records must find the same
// clusters in the same order as the version over values, with each "more" count at 0.
TEST(SuspiciousTest, OverRecordsWithRoomForAllItAgreesWithTheValues) {
  const std::vector<json> values = three_levels();
  const Records stored(values);
  const json all = detect_suspicious_over_records(stored.records, 1000);
  json expected = detect_suspicious(values);
  EXPECT_EQ(all["count"], 5);
  EXPECT_EQ(all["more_count"], 0);
  EXPECT_EQ(all["more_cluster_count"], 0);
  EXPECT_EQ(all["clusters"].size(), expected["clusters"].size());
  for (std::size_t i = 0; i < expected["clusters"].size(); ++i) {
    json cluster = all["clusters"][i];
    EXPECT_EQ(cluster["more_transaction_count"], 0) << i;
    // `cluster` is a copy, so removing this member does not touch `all`. It exists only in the
    // output over records.
    cluster.erase("more_transaction_count");
    // The values name no account, the records do.
    json mine = expected["clusters"][i];
    // Members are compared one by one instead of the clusters as a whole, since the account texts
    // differ between the two outputs.
    EXPECT_EQ(cluster["label"], mine["label"]) << i;
    EXPECT_EQ(cluster["suspicion"], mine["suspicion"]) << i;
    EXPECT_EQ(cluster["narrative"], mine["narrative"]) << i;
    EXPECT_EQ(cluster["id"], mine["id"]) << i;
    EXPECT_EQ(member_descriptions(cluster["transactions"]), member_descriptions(mine["transactions"])) << i;
    EXPECT_EQ(cluster["account"], "Checking ...1234") << i;
  }
}

TEST(SuspiciousTest, OverRecordsTheMostSuspiciousAreShownAndTheRestCounted) {
  const Records stored(three_levels());
  // The limit of 2 applies to the clusters and to the flagged list separately. The full counts
  // stay at 5 records and 3 clusters, and the rest is reported as 5 - 2 = 3 and 3 - 2 = 1.
  const json two = detect_suspicious_over_records(stored.records, 2);
  EXPECT_EQ(two["count"], 5);
  EXPECT_EQ(two["cluster_count"], 3);
  EXPECT_EQ(two["more_count"], 3);
  EXPECT_EQ(two["more_cluster_count"], 1);
  ASSERT_EQ(two["clusters"].size(), 2u);
  EXPECT_EQ(two["clusters"][0]["suspicion"], "HIGH");
  EXPECT_EQ(two["clusters"][1]["suspicion"], "MEDIUM");
  EXPECT_EQ(member_descriptions(two["suspicious_transactions"]), (std::vector<std::string>{"ODD THING", "NETFLIX"}))
      << "members of the most suspicious clusters first";

  // Only the travel run: a cluster shows `limit` members and counts the rest;
  // the flagged list shows the dearest first.
  std::vector<json> travel = filler(40, "10");
  for (json& tx : travel) tx = with_category(tx, "Groceries");
  // Indexes 83 to 85 are the three airline charges, which follow the 80 fillers, ODD THING and the
  // two NETFLIX charges.
  for (std::size_t i = 0; i < 3; ++i) travel.push_back(three_levels()[83 + i]);
  const Records trip(travel);
  const json shown = detect_suspicious_over_records(trip.records, 2);
  ASSERT_EQ(shown["clusters"].size(), 1u);
  const json& run = shown["clusters"][0];
  EXPECT_EQ(run["transaction_count"], 3);
  EXPECT_EQ(run["more_transaction_count"], 1);
  // The cluster shows the first two of the run by date, 600 and 900, and counts the third.
  EXPECT_EQ(member_descriptions(run["transactions"]), (std::vector<std::string>{"AIRLINE A", "AIRLINE B"}));
  EXPECT_EQ(run["total_amount"], "$2200.00") << "the figures count every member";
  // The flagged list is cut by amount instead: 900 and 700 stay and 600 is counted, so the two
  // lists show different charges of the same run.
  EXPECT_EQ(member_descriptions(shown["suspicious_transactions"]),
            (std::vector<std::string>{"AIRLINE B", "AIRLINE C"}));
  EXPECT_EQ(shown["more_count"], 1);
}

}  // namespace
}  // namespace wexo::teller::analytics
