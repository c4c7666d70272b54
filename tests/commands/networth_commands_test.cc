// The manual-account, net-worth and manual-income commands through the
// command table, as the page calls them: their replies, the argument
// readings and refusals, the bounded day and month counts, and net worth
// following the manual accounts that the commands save.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "support/test_app.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

class NetworthCommandsTest : public testing::StoreTest {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }

  json ok(const std::string& command, json args = json::object()) {
    auto answer = invoke_and_wait(app_, command, std::move(args));
    EXPECT_TRUE(answer.ok) << command << ": " << answer.body.dump();
    return answer.body;
  }

  // One balance snapshot per (account, date); the value is the ledger text.
  static void snapshot(const std::string& account, const std::string& date, const std::string& ledger,
                       const std::string& type = "depository") {
    store_exec("INSERT INTO balance_history (account_id, snapshot_date, balance_ledger, account_type) VALUES ('" +
               account + "', '" + date + "', '" + ledger + "', '" + type + "')");
  }

  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(NetworthCommandsTest, ArgumentsAreReadOrRefused) {
  struct Case {
    const char* name;
    const char* command;
    json args;
    std::string error;
  };
  const Case cases[] = {
      {"account not an object",
       "manual_accounts_upsert",
       {{"account_json", json::array()}},
       "invalid args `account_json` for command `manual_accounts_upsert`: expected a JSON object"},
      {"account null",
       "manual_accounts_upsert",
       {{"account_json", nullptr}},
       "invalid args `account_json` for command `manual_accounts_upsert`: expected a JSON object"},
      {"account missing", "manual_accounts_upsert", json::object(),
       "invalid args `account_json` for command `manual_accounts_upsert`: command manual_accounts_upsert missing "
       "required key account_json"},
      {"blank name",
       "manual_accounts_upsert",
       {{"account_json", {{"name", "   "}, {"account_kind", "asset_cash"}}}},
       "Account name is required"},
      {"no kind",
       "manual_accounts_upsert",
       {{"account_json", {{"name", "Car"}}}},
       "Account kind is required (e.g. asset_cash, liability_credit)"},
      {"delete without id", "manual_accounts_delete", json::object(),
       "invalid args `account_id` for command `manual_accounts_delete`: command manual_accounts_delete missing "
       "required key account_id"},
      {"value as text",
       "manual_accounts_history_add",
       {{"account_id", "A"}, {"value", "5"}, {"effective_date", "2024-01-01"}},
       "invalid args `value` for command `manual_accounts_history_add`: expected a number, found a string"},
      {"bad date",
       "manual_accounts_history_add",
       {{"account_id", "A"}, {"value", 5}, {"effective_date", "2024-02-30"}},
       "Invalid date format '2024-02-30' — expected YYYY-MM-DD"},
      {"range missing", "networth_snapshot_get", json::object(),
       "invalid args `range_json` for command `networth_snapshot_get`: command networth_snapshot_get missing "
       "required key range_json"},
      {"snapshot months above the bound",
       "networth_snapshot_get",
       {{"range_json", {{"months_back", 5000}}}},
       "months_back must be at most 1200, got 5000"},
      {"months above the bound",
       "teller_networth_timeline",
       {{"months_back", 1201}},
       "months_back must be at most 1200, got 1201"},
      {"months as text",
       "teller_networth_timeline",
       {{"months_back", "12"}},
       "invalid args `months_back` for command `teller_networth_timeline`: expected an integer from -2147483648 to "
       "2147483647, found a string"},
      {"months beyond 32 bits",
       "teller_networth_timeline",
       {{"months_back", 4294967296LL}},
       "invalid args `months_back` for command `teller_networth_timeline`: expected an integer from -2147483648 to "
       "2147483647, found the integer 4294967296"},
      {"days above the bound",
       "teller_networth_timeline_daily",
       {{"days_back", 36526}},
       "days_back must be at most 36525, got 36526"},
      {"days at 32-bit max",
       "teller_networth_timeline_daily",
       {{"days_back", 2147483647}},
       "days_back must be at most 36525, got 2147483647"},
      {"source not an object",
       "manual_income_upsert",
       {{"source_json", "salary"}},
       "invalid args `source_json` for command `manual_income_upsert`: expected a JSON object"},
      {"income delete without id",
       "manual_income_delete",
       {{"source_id", 3}},
       "invalid args `source_id` for command `manual_income_delete`: expected a string, found the integer 3"},
  };
  for (const Case& c : cases) {
    auto answer = invoke_and_wait(app_, c.command, c.args);
    ASSERT_FALSE(answer.ok) << c.name << ": " << answer.body.dump();
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  EXPECT_EQ(store_count("manual_accounts"), 0);
  EXPECT_EQ(store_count("manual_account_history"), 0);
  EXPECT_EQ(store_count("manual_income_sources"), 0);
}

TEST_F(NetworthCommandsTest, NetWorthReflectsTheManualAccountsSaved) {
  store_exec(
      "INSERT INTO cached_accounts (id, name, account_type, balance_ledger) VALUES "
      "('chk', 'Checking', 'depository', '2500.00'), ('card', 'Card', 'credit', '400.00'), "
      "('loc', 'Credit line', 'line_of_credit', '100.00')");
  json before = ok("networth_snapshot_get", {{"range_json", nullptr}});
  EXPECT_EQ(before["net_worth"].get<double>(), 2000);
  EXPECT_EQ(before["manual_total"].get<double>(), 0);
  EXPECT_EQ(before["timeline"].size(), 12u) << "null range: 12 points";

  const json house =
      ok("manual_accounts_upsert",
         {{"account_json", {{"name", "House"}, {"account_kind", "asset_property"}, {"current_value", 300000}}}});
  const std::string house_id = house["account_id"].get<std::string>();
  EXPECT_EQ(house_id.size(), 36u);
  ok("manual_accounts_upsert",
     {{"account_json",
       {{"account_id", "car"}, {"name", "Car loan"}, {"account_kind", "liability_loan"}, {"current_value", 8000}}}});
  const std::string today = local_date_today();
  const json valued =
      ok("manual_accounts_history_add", {{"account_id", house_id}, {"value", 310000}, {"effective_date", today}});
  EXPECT_EQ(valued["value"], 310000.0);
  EXPECT_EQ(valued["effective_date"], today);
  EXPECT_EQ(valued["account_id"], house_id);

  json after = ok("networth_snapshot_get", {{"range_json", {{"months_back", 2}}}});
  EXPECT_EQ(after["manual_total"].get<double>(), 310000 - 8000);
  EXPECT_EQ(after["net_worth"].get<double>(), 2000 + 310000 - 8000);
  ASSERT_EQ(after["timeline"].size(), 2u);
  EXPECT_EQ(after["timeline"][1], (json{{"month", today.substr(0, 7)}, {"manual_total", 310000.0}}))
      << "the car loan has no valuation, so adds nothing to the timeline";

  const json listed = ok("manual_accounts_list");
  ASSERT_EQ(listed["accounts"].size(), 2u);
  EXPECT_EQ(listed["accounts"][1]["account"]["name"], "House");
  EXPECT_EQ(listed["accounts"][1]["history"][0]["value"], 310000.0);

  EXPECT_EQ(ok("manual_accounts_delete", {{"account_id", house_id}}), (json{{"ok", true}, {"account_id", house_id}}));
  EXPECT_EQ(ok("manual_accounts_delete", {{"account_id", "nobody"}}), (json{{"ok", true}, {"account_id", "nobody"}}));
  EXPECT_EQ(store_count("manual_account_history"), 0);
  EXPECT_EQ(ok("networth_snapshot_get", {{"range_json", {{"months_back", 0}}}})["net_worth"].get<double>(),
            2000 - 8000);
}

TEST_F(NetworthCommandsTest, BankTimelinesKeepTheLastCounts) {
  // 15 months of one account's month-end balances, and a card in the last month.
  std::vector<std::string> months;
  for (int m = 0; m < 15; ++m) {
    const int year = 2023 + (m / 12);
    const int month = m % 12 + 1;
    char key[8];
    std::snprintf(key, sizeof key, "%04d-%02d", year, month);
    months.push_back(key);
    snapshot("chk", std::string(key) + "-10", std::to_string(1000 + m));
    snapshot("chk", std::string(key) + "-20", std::to_string(2000 + m));
  }
  snapshot("card", "2024-03-05", "50", "credit");

  const json standard = ok("teller_networth_timeline");
  ASSERT_EQ(standard["timeline"].size(), 13u);
  EXPECT_EQ(standard["timeline"][0], (json{{"month", months[2]}, {"net_worth", 2002.0}}));
  EXPECT_EQ(standard["timeline"][12], (json{{"month", "2024-03"}, {"net_worth", 2014.0 - 50}}));
  EXPECT_EQ(ok("teller_networth_timeline", {{"months_back", 0}})["timeline"].size(), 15u);
  EXPECT_EQ(ok("teller_networth_timeline", {{"months_back", -4}})["timeline"].size(), 15u);
  EXPECT_EQ(ok("teller_networth_timeline", {{"months_back", nullptr}})["timeline"].size(), 13u);
  EXPECT_EQ(ok("teller_networth_timeline", {{"months_back", 1200}})["timeline"].size(), 15u);

  const json daily = ok("teller_networth_timeline_daily", {{"days_back", 3}});
  EXPECT_EQ(daily["timeline"], json::array({{{"date", "2024-03-05"}, {"net_worth", -50.0}},
                                            {{"date", "2024-03-10"}, {"net_worth", 1014.0}},
                                            {{"date", "2024-03-20"}, {"net_worth", 2014.0}}}));
  EXPECT_EQ(ok("teller_networth_timeline_daily")["timeline"].size(), 31u) << "fewer dates than 180";
  EXPECT_EQ(ok("teller_networth_timeline_daily", {{"days_back", 36525}})["timeline"].size(), 31u);
}

TEST_F(NetworthCommandsTest, ManualIncomeCommandsStoreWhatTheyAreSent) {
  EXPECT_EQ(ok("manual_income_clear_all"), (json{{"ok", true}, {"removed", 0}}));
  EXPECT_EQ(ok("manual_income_list"), (json{{"ok", true}, {"sources", json::array()}}));

  const json fresh = ok("manual_income_upsert", {{"source_json", json::object()}});
  const std::string fresh_id = fresh["source_id"].get<std::string>();
  EXPECT_EQ(fresh_id.size(), 36u);
  const json blank_id = ok("manual_income_upsert", {{"source_json", {{"source_id", ""}, {"amount", "1200"}}}});
  EXPECT_NE(blank_id["source_id"], "");
  EXPECT_NE(blank_id["source_id"], fresh_id);

  ok("manual_income_upsert", {{"source_json",
                               {{"source_id", "pay"},
                                {"name", "Salary"},
                                {"amount", 4200.5},
                                {"category", "Wages"},
                                {"normalized_token", "ACME PAYROLL"}}}});
  ok("manual_income_upsert", {{"source_json", {{"source_id", "pay"}, {"name", "Salary"}, {"amount", 4300}}}});

  const json listed = ok("manual_income_list");
  ASSERT_EQ(listed["sources"].size(), 3u);
  const json& first = listed["sources"][0];  // the two unnamed sources sort before "Salary"
  EXPECT_EQ(first["amount"], 0.0);
  EXPECT_EQ(first["frequency"], "monthly");
  EXPECT_EQ(first["category"], "Income");
  EXPECT_EQ(listed["sources"][1]["amount"], 0.0) << "an amount sent as text stores 0";
  const json& pay = listed["sources"][2];
  EXPECT_EQ(pay["source_id"], "pay");
  EXPECT_EQ(pay["amount"], 4300.0);
  EXPECT_EQ(pay["category"], "Income") << "an update without a category stores the default again";
  EXPECT_EQ(pay["normalized_token"], "");

  EXPECT_EQ(ok("manual_income_delete", {{"source_id", "nobody"}}), (json{{"ok", true}, {"source_id", "nobody"}}));
  EXPECT_EQ(ok("manual_income_delete", {{"source_id", "pay"}}), (json{{"ok", true}, {"source_id", "pay"}}));
  EXPECT_EQ(ok("manual_income_clear_all"), (json{{"ok", true}, {"removed", 2}}));
  EXPECT_EQ(store_count("manual_income_sources"), 0);
}

}  // namespace
}  // namespace wexo
