// The simulator through the running program: a ledger stored in the data
// directory, balances from the fake bank, and the forecast, one day's
// forecast, two purchase decisions, a what-if replay, the suggested
// scenarios and a failed balance fetch answered by the real command table.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../store_fixture.h"
#include "../synthetic_ledger.h"
#include "common/calendar.h"
#include "support/fake_bank.h"
#include "support/shell_process.h"
#include "teller/analytics/merchant.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/manual_accounts.h"
#include "teller/cache/transactions.h"
#include "teller/credentials.h"
#include "teller/simulator/input.h"
#include "teller/simulator/service.h"

namespace wexo::testing {
namespace {

// Seeds the store from the test, starts the program on it, and checks the replies of the simulator
// commands, each a status and a body. The order matters: credentials, enrollments, transactions
// and scripted bank answers are in place before the first command, since the program works from
// what is stored and fetches balances while it answers. Some expected results come from calling
// the same simulator functions directly in the test. This helper unwraps a reply that should
// succeed; its check is not fatal, so a wrong status is reported and the body is still returned.
json answered(const json& reply) {
  EXPECT_EQ(reply["status"], 200) << reply.dump();
  return reply["body"];
}

// The ledger is built up to this date and the expected dates are counted from it, because the
// program forecasts from the machine's local day.
std::chrono::year_month_day local_today() { return *parse_date(local_date_today()); }

// The sum is made on a day count, so months and leap years carry over: 2025-06-14 plus 30 is
// 2025-07-14. A negative n goes back.
std::string days_after(std::chrono::year_month_day day, int n) {
  return *format_date(std::chrono::year_month_day(std::chrono::sys_days(day) + std::chrono::days(n)));
}

class SimulatorProcessTest : public StoreTest {};

TEST_F(SimulatorProcessTest, ForecastDecisionsAndWhatIfOverAStoredLedger) {
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  json card = bank_account("card", "First Bank");
  // As a credit account its balance is a debt: 20000 - 250 gives the starting balance of 19750.
  card["type"] = "credit";
  const json accounts = json::array({bank_account("chk", "First Bank"), card});
  ASSERT_TRUE(teller::save_enrollments(json::array({stored_enrollment("enr_1", "tok_1", accounts)})).ok());
  // One balance request per account and command: the forecast, one day's forecast twice, two decisions and the
  // what-if.
  for (int command = 0; command < 6; ++command) {
    bank.server().script("/accounts/chk/balances", {.body = R"({"available":"20000.00","ledger":"20000.00"})"});
    bank.server().script("/accounts/card/balances", {.body = R"({"available":"250.00","ledger":"250.00"})"});
  }

  const std::chrono::year_month_day today = local_today();
  const SyntheticLedger ledger = make_synthetic_ledger(today);
  ASSERT_TRUE(teller::cache::upsert_transactions(ledger.transactions).empty());
  teller::cache::save_tx_intelligence(ledger.classifications);

  RunningShell shell = start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);

  const json forecast = answered(invoke_shell(shell, "simulator_forecast", {{"horizon_days", 30}}));
  ASSERT_EQ(forecast["timeline"].size(), 30u);
  EXPECT_EQ(forecast["timeline"][0]["date"], days_after(today, 1));
  EXPECT_EQ(forecast["timeline"][29]["date"], days_after(today, 30));
  EXPECT_DOUBLE_EQ(forecast["starting_balance"].get<double>(), 19750);  // the card's 250 is owed
  EXPECT_EQ(forecast["model_metadata"]["transaction_count"], ledger.transactions.size() - 1);  // the pending twin
  EXPECT_EQ(forecast["model_metadata"]["confidence_level"], "high");
  EXPECT_GE(forecast["model_metadata"]["income_sources_detected"].get<int>(), 1);
  EXPECT_GE(forecast["model_metadata"]["recurring_charges_detected"].get<int>(), 1);
  double income = 0;
  for (const json& day : forecast["timeline"]) income += day["predicted_income"].get<double>();
  EXPECT_GE(income, 5000);  // at least two paydays of 2,500.00 in any 30 days
  // Checked before the next command, because each later one adds a balance request of its own.
  EXPECT_EQ(bank.requests("/accounts/chk/balances").size(), 1u);

  // One day's forecast is that day of the whole one: a day with a recurring event.
  std::size_t at = 0;
  while (at < 30 && forecast["timeline"][at]["recurring_events"].empty()) ++at;
  ASSERT_LT(at, 30u) << forecast["timeline"].dump();
  const json& day = forecast["timeline"][at];
  // Entry 0 of the timeline is tomorrow, so entry at is today plus at + 1.
  const json one_day = answered(invoke_shell(shell, "simulator_forecast_at", {{"date", days_after(today, static_cast<int>(at) + 1)}}));
  // The single day calls its events "events" where the timeline says "recurring_events". Since the
  // chosen day has at least one, the comparison is not between two empty lists.
  EXPECT_EQ(one_day, (json{{"date", day["date"]},
                           {"predicted_balance", day["predicted_balance"]},
                           {"upper_bound", day["upper_bound"]},
                           {"lower_bound", day["lower_bound"]},
                           {"events", day["recurring_events"]},
                           {"confidence", "high"}}));
  // The same day written without leading zeros ("2026-3-5"), as "%Y-%m-%d" reads it.
  std::string unpadded = days_after(today, static_cast<int>(at) + 1);
  // Position 8 is the first digit of the day and 5 that of the month. The day goes first, since
  // erasing in the month would shift it: "2026-03-05" becomes "2026-03-5", then "2026-3-5". With
  // no zero to drop, the text stays as it was.
  if (unpadded[8] == '0') unpadded.erase(8, 1);
  if (unpadded[5] == '0') unpadded.erase(5, 1);
  EXPECT_EQ(answered(invoke_shell(shell, "simulator_forecast_at", {{"date", unpadded}})), one_day) << unpadded;

  const json affordable = answered(invoke_shell(shell, "simulator_decide", {{"amount", 25}}));
  EXPECT_EQ(affordable["verdict"], "Comfortable") << affordable["suggestion"];
  EXPECT_EQ(affordable["suggestion"],
            "You can comfortably afford this $25 purchase. Your balance stays healthy throughout the forecast period.");
  EXPECT_TRUE(affordable["better_date"].is_null());
  // The decision looks 90 days ahead here, although the request names no horizon.
  EXPECT_EQ(affordable["forecast_with"].size(), 90u);

  const json unaffordable =
      answered(invoke_shell(shell, "simulator_decide", {{"amount", 250000}, {"description", "Boat"}}));
  // This verdict is an object with the key CantAfford, while the comfortable one above is a plain
  // string. contains is false for a string, so the other form would fail here.
  ASSERT_TRUE(unaffordable["verdict"].contains("CantAfford")) << unaffordable["verdict"];
  // 19750 - 250000 is -230250, which leaves 30250 of room for the day's own income and spending.
  EXPECT_LT(unaffordable["balance_after_purchase"].get<double>(), -200000);
  EXPECT_EQ(unaffordable["days_of_runway_after"], 0);  // paid on the first day
  EXPECT_EQ(unaffordable["current_balance"], 19750.0);

  const json what_if = answered(invoke_shell(
      shell, "simulator_what_if",
      {{"scenario", {{"direction", "Backward"}, {"scenario_type", "CancelSubscription"}, {"merchant", "NETFLIX.COM"}}}}));
  // Six months of the 15.49 streaming charge on the card, replayed without it.
  double netflix = 0;
  // No start_date is sent, so the window is the default of 180 days. Dates written YYYY-MM-DD sort
  // as text in calendar order, which lets the loop compare strings.
  const std::string from = days_after(today, -180);
  for (const auto& tx : ledger.transactions) {
    if (tx.description == "NETFLIX.COM" && tx.date >= from) netflix += 15.49;
  }
  EXPECT_NEAR(what_if["difference"].get<double>(), netflix, 0.005);
  EXPECT_EQ(what_if["months_in_window"], 6);
  // Both ends count, so 180 days give 181 entries, and entry 180 is today with the current
  // balance.
  EXPECT_EQ(what_if["actual_timeline"].size(), 181u);
  EXPECT_DOUBLE_EQ(what_if["actual_timeline"][180]["balance"].get<double>(), 19750);

  const json refused = invoke_shell(
      shell, "simulator_what_if", {{"scenario", {{"direction", "forward"}, {"scenario_type", "AddExpense"}}}});
  EXPECT_EQ(refused["status"], 400);
  EXPECT_TRUE(refused["body"].get<std::string>().starts_with("Invalid scenario: ")) << refused.dump();
  EXPECT_EQ(stop_shell(shell), 0);
}

TEST_F(SimulatorProcessTest, ScenariosAndAFailedBalanceFetchThroughTheProgram) {
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  json broken = stored_enrollment("enr_1", "tok_1", json::array({bank_account("chk", "First Bank")}));
  broken["access_token_encrypted"] = "AAAA";  // decodes, but is no machine-key blob: the whole fetch fails
  ASSERT_TRUE(teller::save_enrollments(json::array({broken})).ok());
  const SyntheticLedger ledger = make_synthetic_ledger(local_today());
  ASSERT_TRUE(teller::cache::upsert_transactions(ledger.transactions).empty());
  teller::cache::save_tx_intelligence(ledger.classifications);
  // The expected message is taken from the same call made in this process, so the test does not
  // depend on its wording.
  const Result<teller::simulator::SimulatorInput> here = teller::simulator::load_simulator_input();
  ASSERT_FALSE(here.ok());
  ASSERT_FALSE(here.error().empty());
  // Scenarios need only the stored transactions, so they succeed although the balances cannot be
  // fetched.
  const Result<json> suggested = teller::simulator::scenarios_now();
  ASSERT_TRUE(suggested.ok()) << suggested.error();

  RunningShell shell = start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);
  const json scenarios = answered(invoke_shell(shell, "simulator_scenarios"));
  EXPECT_EQ(scenarios, *suggested);
  EXPECT_FALSE(scenarios.empty()) << scenarios.dump();
  const json refused = invoke_shell(shell, "simulator_forecast");
  EXPECT_EQ(refused["status"], 400) << refused.dump();
  EXPECT_EQ(refused["body"], here.error()) << "the fetch's message, unchanged";
  // The token cannot be decrypted, so the command fails before anything is sent to the bank.
  EXPECT_TRUE(bank.requests().empty());
  EXPECT_EQ(stop_shell(shell), 0);
}

// Without a linked bank the decision works from the cash that the manual
// accounts hold, and says what it needs when they hold none.
TEST_F(SimulatorProcessTest, WithoutABankTheManualCashDecides) {
  const SyntheticLedger ledger = make_synthetic_ledger(local_today());
  ASSERT_TRUE(teller::cache::upsert_transactions(ledger.transactions).empty());
  teller::cache::save_tx_intelligence(ledger.classifications);
  const auto nothing = teller::simulator::load_simulator_input();
  ASSERT_FALSE(nothing.ok());
  // Transactions alone are not enough: with neither a bank nor manual cash there is no balance to
  // start from.
  EXPECT_EQ(nothing.error(), teller::simulator::kNoKeptBalances);

  ASSERT_TRUE(teller::cache::upsert_manual_account(
                  {{"account_id", "cash"}, {"name", "Savings jar"}, {"account_kind", "asset_cash"}, {"current_value", 18500}})
                  .ok());
  ASSERT_TRUE(teller::cache::upsert_manual_account(
                  {{"account_id", "home"}, {"name", "House"}, {"account_kind", "asset_property"}, {"current_value", 300000}})
                  .ok());
  const auto input = teller::simulator::load_simulator_input();
  ASSERT_TRUE(input.ok()) << input.error();
  EXPECT_EQ(input->balances, (std::vector<teller::AccountBalance>{{"cash", 18500.0}})) << "a house is no cash";
  // The list limits the accounts used. With only the house chosen no cash is left, so the load
  // fails although the jar still holds 18500.
  const auto only_home = teller::simulator::load_simulator_input(std::vector<std::string>{"home"});
  ASSERT_FALSE(only_home.ok());

  teller::simulator::DecisionQuery query;
  query.amount = 500;
  const auto decided = teller::simulator::decide_now(query);
  ASSERT_TRUE(decided.ok()) << decided.error();
  // Only the presence of a verdict is checked, not which one.
  EXPECT_TRUE(decided->contains("verdict")) << decided->dump();
}

TEST_F(SimulatorProcessTest, AnEmptyStoreIsReportedBeforeTheBank) {
  RunningShell shell = start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);
  // Neither transactions nor a bank exist here, and the reply names the transactions, so that
  // check comes first.
  for (const char* command : {"simulator_forecast", "simulator_scenarios"}) {
    const json reply = invoke_shell(shell, command);
    EXPECT_EQ(reply["status"], 400) << command;
    EXPECT_EQ(reply["body"], "No cached transactions. Connect a bank account first.") << command;
  }
  // The date is judged before the store: the history is still empty, yet the reply is about the
  // date. Today itself does not count as the future.
  const json at = invoke_shell(shell, "simulator_forecast_at", {{"date", local_date_today()}});
  EXPECT_EQ(at["body"], "Date must be in the future");
  // Well formed, but February has no 30th, so it is refused as a date.
  const json bad = invoke_shell(shell, "simulator_forecast_at", {{"date", "2025-02-30"}});
  EXPECT_TRUE(bad["body"].get<std::string>().starts_with("Invalid date: ")) << bad.dump();
  EXPECT_EQ(stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo::testing
