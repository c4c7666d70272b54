// Manual accounts and the net-worth snapshot over the store: the saving
// rules and their texts, the valuation date check, the bank and manual
// parts of the snapshot with their signs, and the timeline's months and
// cut-off dates on fixed days.
#include "teller/manual_accounts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/manual_accounts.h"

namespace wexo::teller::manual_accounts {
namespace {

using namespace std::chrono_literals;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Tests the rules that lie above the account store: what upsert and history_add accept, how list
// joins accounts to valuations, and how networth_snapshot_on adds signed bank and manual balances.
// Bank rows are planted straight into cached_accounts, while manual accounts go through upsert and
// so pass its checks. The snapshot takes its day as an argument, which keeps the timeline
// independent of the clock. Totals come from the current values and timeline points from the dated
// valuations, so the two may differ on purpose.
class ManualAccountsDomainTest : public testing::StoreTest {
 protected:
  // A null pointer becomes an SQL NULL and anything else a quoted text, so a test can tell an
  // absent balance from an unreadable one such as "n/a".
  static void bank(const std::string& id, const std::string& type, const char* ledger, const char* available) {
    auto sql_text = [](const char* v) { return v ? "'" + std::string(v) + "'" : std::string("NULL"); };
    store_exec(
        "INSERT INTO cached_accounts (id, name, account_type, institution, balance_ledger, balance_available) "
        "VALUES ('" +
        id + "', 'Bank " + id + "', '" + type + "', 'First', " + sql_text(ledger) + ", " + sql_text(available) + ")");
  }

  // ASSERT_TRUE leaves only this helper when saving fails, and the calling test runs on with the
  // failure recorded. The value is passed as a double because upsert stores 0 for a value given as
  // text.
  static void manual(const std::string& id, const std::string& kind, double value) {
    auto saved =
        upsert({{"account_id", id}, {"name", "Manual " + id}, {"account_kind", kind}, {"current_value", value}});
    ASSERT_TRUE(saved.ok()) << saved.error();
  }

  static json snapshot(const json& range, std::chrono::year_month_day today = 2025y / 6 / 15d) {
    auto answer = networth_snapshot_on(range, today);
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? *answer : json();
  }
};

TEST_F(ManualAccountsDomainTest, UpsertRefusesBlankNamesAndKinds) {
  const std::string kName = "Account name is required";
  const std::string kKind = "Account kind is required (e.g. asset_cash, liability_credit)";
  struct Case {
    const char* name;
    json account;
    std::string error;  // empty: accepted
  };
  // The two texts are tested differently: a name of blanks alone is refused, but a kind is refused
  // only when it is empty or not a text, so three blanks pass as a kind. Blanks around a name
  // don't matter to the check and are stored as given.
  const Case cases[] = {
      {"three blanks as name", {{"name", "   "}, {"account_kind", "asset_cash"}}, kName},
      {"name missing", {{"account_kind", "asset_cash"}}, kName},
      {"name a number", {{"name", 5}, {"account_kind", "asset_cash"}}, kName},
      {"kind empty", {{"name", "Car"}, {"account_kind", ""}}, kKind},
      {"kind missing", {{"name", "Car"}}, kKind},
      {"kind a number", {{"name", "Car"}, {"account_kind", 1}}, kKind},
      {"kind of three blanks", {{"name", "Car"}, {"account_kind", "   "}}, ""},
      {"name with blanks around", {{"name", " Car "}, {"account_kind", "asset_vehicle"}}, ""},
  };
  for (const Case& c : cases) {
    // Emptying the table for each case lets the counts below, 1 for accepted and 0 for refused,
    // speak for this case alone.
    store_exec("DELETE FROM manual_accounts");
    auto saved = upsert(c.account);
    if (c.error.empty()) {
      ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error();
      EXPECT_EQ(store_count("manual_accounts"), 1) << c.name;
      EXPECT_EQ(store_text("SELECT name FROM manual_accounts"), c.account["name"].get<std::string>())
          << c.name << ": the name is stored untrimmed";
    } else {
      ASSERT_FALSE(saved.ok()) << c.name;
      EXPECT_EQ(saved.error(), c.error) << c.name;
      EXPECT_EQ(store_count("manual_accounts"), 0) << c.name;
    }
  }
}

TEST_F(ManualAccountsDomainTest, UpsertGivesAFreshIdOnlyWhenNoneIsGiven) {
  // The null entry stands for a member left out altogether, while the empty text and the number 7
  // are really sent. All three lead to a generated id.
  for (const json& id : {json(), json(""), json(7)}) {
    json account = {{"name", "Car"}, {"account_kind", "asset_vehicle"}};
    if (!id.is_null()) account["account_id"] = id;
    auto saved = upsert(account);
    ASSERT_TRUE(saved.ok()) << saved.error();
    const std::string stored = (*saved)["account_id"].get<std::string>();
    // A UUID in text form has 32 hex digits and 4 hyphens, which makes 36. Its version digit opens
    // the third group, at index 8 + 1 + 4 + 1 = 14.
    EXPECT_EQ(stored.size(), 36u) << id.dump();
    EXPECT_EQ(stored[14], '4') << id.dump() << ": a version-4 UUID";
    EXPECT_EQ(store_text("SELECT COUNT(*) FROM manual_accounts WHERE account_id = '" + stored + "'"), "1");
  }
  auto kept = upsert({{"account_id", "mine"}, {"name", "Car"}, {"account_kind", "asset_vehicle"}});
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, (json{{"ok", true}, {"account_id", "mine"}}));
}

TEST_F(ManualAccountsDomainTest, UpsertOfAnExistingIdResetsOmittedMembers) {
  manual("A", "asset_cash", 10);
  // Sets the currency away from its default and both times into the past, so the next upsert shows
  // which columns it resets, which it renews and which it leaves alone.
  store_exec(
      "UPDATE manual_accounts SET currency = 'EUR', created_at = '2000-01-01 00:00:00', "
      "updated_at = '2000-01-01 00:00:00'");
  // The currency is left out and the value is a text, so "EUR" falls back to "USD" and neither the
  // old 10 nor the 100 is stored.
  ASSERT_TRUE(
      upsert({{"account_id", "A"}, {"name", "Cash"}, {"account_kind", "asset_cash"}, {"current_value", "100"}}).ok());
  EXPECT_EQ(store_text("SELECT currency FROM manual_accounts"), "USD");
  EXPECT_EQ(store_text("SELECT current_value FROM manual_accounts"), "0.0") << "a value given as text stores 0";
  EXPECT_EQ(store_text("SELECT created_at FROM manual_accounts"), "2000-01-01 00:00:00");
  EXPECT_NE(store_text("SELECT updated_at FROM manual_accounts"), "2000-01-01 00:00:00");
}

TEST_F(ManualAccountsDomainTest, HistoryAddChecksTheDateAndSetsTheCurrentValue) {
  manual("H", "asset_property", 1);
  // Each text fails in its own way: a day that February lacks, another notation, month and day
  // without their leading zeros, nothing at all, and a good date with a blank behind it. The check
  // must cover both the exact shape and the calendar.
  for (const char* bad : {"2024-02-30", "03/01/2024", "2024-3-1", "", "2024-01-01 "}) {
    auto added = history_add("H", bad, 5);
    ASSERT_FALSE(added.ok()) << bad;
    EXPECT_EQ(added.error(), std::string("Invalid date format '") + bad + "' — expected YYYY-MM-DD");
  }
  // A refused date must stop the call before its first write, so five refusals leave no valuation
  // behind.
  EXPECT_EQ(store_count("manual_account_history"), 0);

  ASSERT_TRUE(history_add("H", "2025-06-01", 410000).ok());
  // The older date is written second, which makes the last entry written and the latest by date
  // two different rows. Only then can the current value show which of them it follows.
  auto back_dated = history_add("H", "2024-06-01", 380000.5);
  ASSERT_TRUE(back_dated.ok()) << back_dated.error();
  EXPECT_EQ((*back_dated)["account_id"], "H");
  EXPECT_EQ((*back_dated)["value"], 380000.5);
  EXPECT_EQ((*back_dated)["effective_date"], "2024-06-01");
  EXPECT_EQ((*back_dated)["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(store_text("SELECT current_value FROM manual_accounts"), "380000.5")
      << "the latest entry is the current value, whatever its date";

  // No account "nobody" exists, yet the valuation is accepted and stored, as the third row beside
  // the two of "H".
  auto orphan = history_add("nobody", "2024-01-01", 3);
  ASSERT_TRUE(orphan.ok()) << orphan.error();
  EXPECT_EQ(store_count("manual_account_history"), 3);
}

TEST_F(ManualAccountsDomainTest, ListPairsAccountsWithTheirValuations) {
  manual("B", "asset_cash", 2);
  manual("A", "asset_cash", 1);
  ASSERT_TRUE(history_add("A", "2024-01-01", 1).ok());
  ASSERT_TRUE(history_add("A", "2024-03-01", 3).ok());
  // This valuation has no account to be listed under. It must neither fail the listing nor add a
  // third entry.
  ASSERT_TRUE(history_add("gone", "2024-03-01", 9).ok());
  auto listed = list();
  ASSERT_TRUE(listed.ok()) << listed.error();
  const json& accounts = (*listed)["accounts"];
  ASSERT_EQ(accounts.size(), 2u);
  // "B" was saved first, so finding "A" at the front shows that the order follows the names
  // "Manual A" and "Manual B", not the order of saving.
  EXPECT_EQ(accounts[0]["account"]["account_id"], "A");
  ASSERT_EQ(accounts[0]["history"].size(), 2u);
  EXPECT_EQ(accounts[0]["history"][0]["effective_date"], "2024-03-01") << "newest first";
  EXPECT_EQ(accounts[1]["account"]["account_id"], "B");
  // An account without valuations still has its history member, as an empty array, so a client can
  // loop over it without a check.
  EXPECT_EQ(accounts[1]["history"], json::array());
}

TEST_F(ManualAccountsDomainTest, BankBalancesCountDebtsAsLiabilities) {
  struct Case {
    const char* name;
    const char* type;
    const char* ledger;
    const char* available;
    double balance;
  };
  // A readable ledger balance wins: the first case gives -500 although 1.00 is available. If the
  // ledger is null or unreadable the available balance is used, and if that fails too, 0. The
  // three debt types give minus the absolute amount, so 500 and -500 both end as -500 and a debt
  // never turns positive.
  const Case cases[] = {
      {"credit ledger", "credit", "500.00", "1.00", -500},
      {"credit ledger already negative", "credit", "-500.00", nullptr, -500},
      {"loan", "loan", "12000", nullptr, -12000},
      {"line of credit", "line_of_credit", "300.5", nullptr, -300.5},
      {"depository", "depository", "250.25", nullptr, 250.25},
      {"ledger null, available 20", "depository", nullptr, "20", 20},
      {"ledger unreadable, available 20", "depository", "n/a", "20", 20},
      {"available unreadable", "depository", nullptr, "twenty", 0},
      {"both missing", "credit", nullptr, nullptr, 0},
      {"a type in another case is no debt", "Credit", "40", nullptr, 40},
  };
  for (const Case& c : cases) {
    store_exec("DELETE FROM cached_accounts");
    bank("b", c.type, c.ledger, c.available);
    const json answer = snapshot(json::object());
    ASSERT_EQ(answer["teller_accounts"].size(), 1u) << c.name;
    EXPECT_EQ(answer["teller_accounts"][0]["balance"].get<double>(), c.balance) << c.name;
    EXPECT_EQ(answer["teller_accounts"][0]["type"], c.type) << c.name;
    EXPECT_EQ(answer["teller_total"].get<double>(), c.balance) << c.name;
  }
}

TEST_F(ManualAccountsDomainTest, SnapshotAddsBankAndManualParts) {
  bank("chk", "depository", "1000.50", nullptr);
  bank("card", "credit", "200", nullptr);
  bank("mortgage", "loan", "150000", nullptr);
  manual("house", "asset_property", 300000);
  manual("car loan", "liability_loan", 1000);
  manual("odd", "Liability_loan", 1000);  // the kind test is case-sensitive: an asset

  const json answer = snapshot({{"months_back", 0}});
  EXPECT_EQ(answer["ok"], true);
  // With the figures above, the bank part is 1000.5 - 200 - 150000 = -149199.5 and the manual part
  // 300000 - 1000 + 1000 = 300000, which makes a net worth of 150800.5.
  EXPECT_EQ(answer["teller_total"].get<double>(), 1000.5 - 200 - 150000);
  EXPECT_EQ(answer["manual_total"].get<double>(), 300000 - 1000 + 1000);
  EXPECT_EQ(answer["net_worth"].get<double>(), 1000.5 - 200 - 150000 + 300000);
  // The card is second here as it was second to be inserted; by name or id it would come first.
  // Comparing the whole object also catches a member too many.
  EXPECT_EQ(
      answer["teller_accounts"][1],
      (json{{"id", "card"}, {"name", "Bank card"}, {"institution", "First"}, {"type", "credit"}, {"balance", -200.0}}));
  ASSERT_EQ(answer["manual_accounts"].size(), 3u);
  // The loan is stored as a positive 1000 and gets its minus sign only in the snapshot. Manual
  // accounts come in name order, which puts "Manual car loan" ahead of the house that was saved
  // before it.
  EXPECT_EQ(answer["manual_accounts"][0], (json{{"account_id", "car loan"},
                                                {"name", "Manual car loan"},
                                                {"account_kind", "liability_loan"},
                                                {"value", -1000.0}}));
  EXPECT_EQ(answer["manual_accounts"][2]["value"].get<double>(), 1000) << "Liability_loan";
  EXPECT_EQ(answer["timeline"], json::array()) << "months_back 0";
}

TEST_F(ManualAccountsDomainTest, MonthsBackIsReadOrDefaultedOrRefused) {
  struct Case {
    const char* name;
    json range;
    std::size_t points;
    std::string error;  // empty: accepted
  };
  // Only a whole number from 0 up is taken as given; a negative, a fraction, a text or a null
  // means 12 months. The large values guard against narrowing: 4294967308 is 2^32 + 12 and would
  // pass as 12 if cut to 32 bits, and 18446744073709551615 would read as -1 in a signed 64-bit
  // integer and quietly take the default.
  const Case cases[] = {
      {"missing", json::object(), 12, ""},
      {"null range", json(), 12, ""},
      {"an array range", json::array({1}), 12, ""},
      {"zero", {{"months_back", 0}}, 0, ""},
      {"three", {{"months_back", 3}}, 3, ""},
      {"negative", {{"months_back", -3}}, 12, ""},
      {"as text", {{"months_back", "6"}}, 12, ""},
      {"a fraction", {{"months_back", 2.5}}, 12, ""},
      {"null", {{"months_back", nullptr}}, 12, ""},
      {"the bound", {{"months_back", 1200}}, 1200, ""},
      {"above the bound", {{"months_back", 1201}}, 0, "months_back must be at most 1200, got 1201"},
      {"beyond 32 bits", {{"months_back", 4294967308LL}}, 0, "months_back must be at most 1200, got 4294967308"},
      {"beyond 63 bits",
       {{"months_back", 18446744073709551615ULL}},
       0,
       "months_back must be at most 1200, got 18446744073709551615"},
  };
  for (const Case& c : cases) {
    auto answer = networth_snapshot_on(c.range, 2025y / 6 / 15d);
    if (c.error.empty()) {
      ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
      EXPECT_EQ((*answer)["timeline"].size(), c.points) << c.name;
    } else {
      ASSERT_FALSE(answer.ok()) << c.name;
      EXPECT_EQ(answer.error(), c.error) << c.name;
    }
  }
  const json longest = snapshot({{"months_back", 1200}});
  // The last point is the current month, so the first lies 1199 months back. That is 99 years and
  // 11 months before June 2025: July 1925.
  EXPECT_EQ(longest["timeline"][0]["month"], "1925-07");
  EXPECT_EQ(longest["timeline"][1199]["month"], "2025-06");
}

TEST_F(ManualAccountsDomainTest, TimelinePointsAreCutAtTodaysDayOfEachMonth) {
  manual("H", "asset_property", 0);
  manual("L", "liability_credit", 0);
  // This account has a current value of 50, but its only valuation is dated after the days used
  // below. It adds 50 to the totals and nothing to the timeline points.
  manual("late", "asset_cash", 50);
  ASSERT_TRUE(history_add("H", "2024-02-29", 100).ok());
  ASSERT_TRUE(history_add("H", "2024-03-01", 200).ok());
  // The oldest date is written last, which leaves "H" with a current value of 50 while its newest
  // valuation by date is 200.
  ASSERT_TRUE(history_add("H", "2024-01-31", 50).ok());
  ASSERT_TRUE(history_add("L", "2024-01-10", 30).ok());
  ASSERT_TRUE(history_add("late", "2024-04-01", 50).ok());

  struct Case {
    const char* name;
    std::chrono::year_month_day today;
    std::int64_t months_back;
    json points;
  };
  // Each point takes, for each account, the newest valuation up to today's day in that month, or 0
  // if there is none. Seen from 31 March, February 2024 ends at the 29th and gets 100 - 30. Seen
  // from the 15th, the 100 of 29 February comes too late, so February uses the 50 of 31 January,
  // and January has only the debt of 30. On 5 January neither account has a valuation yet.
  const Case cases[] = {
      {"31 March: February cut at its last day", 2024y / 3 / 31d, 2,
       json::array({{{"month", "2024-02"}, {"manual_total", 100.0 - 30}},
                    {{"month", "2024-03"}, {"manual_total", 200.0 - 30}}})},
      {"30 March, one point: the current month", 2024y / 3 / 30d, 1,
       json::array({{{"month", "2024-03"}, {"manual_total", 200.0 - 30}}})},
      {"15 March: February cut at the 15th, January's value", 2024y / 3 / 15d, 3,
       json::array({{{"month", "2024-01"}, {"manual_total", -30.0}},
                    {{"month", "2024-02"}, {"manual_total", 50.0 - 30}},
                    {{"month", "2024-03"}, {"manual_total", 200.0 - 30}}})},
      {"across a year", 2024y / 1 / 5d, 2,
       json::array({{{"month", "2023-12"}, {"manual_total", 0.0}}, {{"month", "2024-01"}, {"manual_total", 0.0}}})},
  };
  for (const Case& c : cases) {
    const json answer = snapshot({{"months_back", c.months_back}}, c.today);
    EXPECT_EQ(answer["timeline"], c.points) << c.name;
    // The total is "H" with 50, minus the debt of 30, plus "late" with 50, which makes 70 in each
    // case, though the points above differ.
    EXPECT_EQ(answer["manual_total"].get<double>(), 50.0 - 30 + 50)
        << c.name << ": the current values count in the total, whatever the timeline";
  }
}

}  // namespace
}  // namespace wexo::teller::manual_accounts
