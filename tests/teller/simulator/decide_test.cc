// The purchase decision: the four verdicts at their boundaries, a purchase
// dated today counting on the first forecast day, dates compared as dates,
// the better day and the advice.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "simulator_values.h"
#include "teller/simulator/decide.h"
#include "teller/simulator/records_json.h"

namespace wexo::teller::simulator {
namespace {

using testing::fixed_context;
using testing::tx_value;

using testing::kNoSignals;
using testing::kNoTokens;

DecisionResult decide(const std::vector<json>& txs, double start, DecisionQuery query) {
  const std::vector<AccountBalance> balances = {{"chk", start}};
  auto result = run_decision({txs, balances, kNoSignals, kNoTokens}, query, fixed_context());
  EXPECT_TRUE(result.ok()) << result.error();
  return result.ok() ? std::move(*result) : DecisionResult{};
}

struct VerdictCase {
  const char* name;
  double amount;
  const char* verdict;  // the variant's name
};

TEST(SimulatorDecide, VerdictBoundaries) {
  // No history: the balance stays at 600 until the purchase, paid on the
  // first forecast day because it is dated today (the default).
  const VerdictCase cases[] = {
      {"leaves exactly 500", 100, "Comfortable"},  {"leaves 499.99", 100.01, "Tight"},
      {"leaves exactly 100", 500, "Tight"},        {"leaves 99.99", 500.01, "Risky"},
      {"leaves exactly 0", 600, "Risky"},          {"leaves -0.01", 600.01, "CantAfford"},
  };
  for (const VerdictCase& c : cases) {
    const DecisionResult r = decide({}, 600, {.amount = c.amount});
    const json verdict = to_json(r.verdict);
    const std::string name = verdict.is_string() ? verdict.get<std::string>() : verdict.begin().key();
    EXPECT_EQ(name, c.verdict) << c.name;
    EXPECT_DOUBLE_EQ(r.forecast_with.front().predicted_balance, round_cents(600 - c.amount)) << c.name;
    EXPECT_DOUBLE_EQ(r.forecast_without.front().predicted_balance, 600) << c.name;
  }
}

TEST(SimulatorDecide, APurchaseTodayCountsAndFailsWithoutMoney) {
  const DecisionResult r = decide({}, 300, {.description = "Laptop", .amount = 1000});
  const auto* cant = std::get_if<CantAfford>(&r.verdict);
  ASSERT_NE(cant, nullptr);
  EXPECT_EQ(cant->negative_date, "2025-06-15");
  EXPECT_DOUBLE_EQ(cant->shortfall, 700);
  EXPECT_DOUBLE_EQ(r.current_balance, 300);
  EXPECT_DOUBLE_EQ(r.balance_after_purchase, -700);
  EXPECT_EQ(r.days_of_runway_before, 90u);
  EXPECT_EQ(r.days_of_runway_after, 0u);
  EXPECT_EQ(r.forecast_with.size(), 90u);
  EXPECT_EQ(r.lowest_balance_after.severity, "critical");
  EXPECT_EQ(r.lowest_balance_before.severity, "warning");
  EXPECT_FALSE(r.better_date);  // without income the balance never covers it
  EXPECT_EQ(r.suggestion,
            "This $1000 purchase would put you $700 in the red by 2025-06-15. "
            "You'd need to free up $700 first or split the purchase.");
}

TEST(SimulatorDecide, AFutureDateIsPaidOnItsDayAndComparedAsADate) {
  const DecisionResult r = decide({}, 1000, {.date = "2025-06-20", .amount = 600});
  EXPECT_DOUBLE_EQ(r.forecast_with[4].predicted_balance, 1000);  // 19 June
  EXPECT_DOUBLE_EQ(r.forecast_with[5].predicted_balance, 400);   // 20 June
  EXPECT_DOUBLE_EQ(r.balance_after_purchase, 400);
  const auto* tight = std::get_if<Tight>(&r.verdict);
  ASSERT_NE(tight, nullptr);
  EXPECT_EQ(tight->tight_dates.size(), 85u);  // 20 June to 12 September
  EXPECT_EQ(r.suggestion,
            "This $600 purchase is doable but will leave your balance tight on 85 day(s). "
            "Keep discretionary spending low for the next few weeks.");
}

// "%Y-%m-%d" reads a month and a day without their leading zero; the date
// is then compared as a date, not as the text "2025-6-20".
TEST(SimulatorDecide, AnUnpaddedDateIsTheSameDate) {
  const DecisionResult padded = decide({}, 1000, {.date = "2025-06-20", .amount = 600});
  const DecisionResult unpadded = decide({}, 1000, {.date = "2025-6-20", .amount = 600});
  EXPECT_EQ(to_json(unpadded.verdict), to_json(padded.verdict));
  EXPECT_DOUBLE_EQ(unpadded.forecast_with[5].predicted_balance, 400);  // 20 June
  EXPECT_DOUBLE_EQ(unpadded.balance_after_purchase, padded.balance_after_purchase);
}

TEST(SimulatorDecide, APastDateIsPaidOnTheFirstDay) {
  const DecisionResult r = decide({}, 1000, {.date = "2025-06-01", .amount = 100});
  EXPECT_DOUBLE_EQ(r.forecast_with.front().predicted_balance, 900);
  EXPECT_DOUBLE_EQ(r.balance_after_purchase, 900);
}

TEST(SimulatorDecide, ARepeatingPurchaseDatedTodayIsPaidNowAndThenMonthly) {
  const DecisionResult r = decide({}, 5000, {.recurring = "monthly", .amount = 100});
  EXPECT_DOUBLE_EQ(r.forecast_with.front().predicted_balance, 4900);  // 15 June
  EXPECT_EQ(r.forecast_with[30].date, "2025-07-15");
  EXPECT_DOUBLE_EQ(r.forecast_with[29].predicted_balance, 4900);  // 14 July
  EXPECT_DOUBLE_EQ(r.forecast_with[30].predicted_balance, 4800);  // 15 July
  EXPECT_DOUBLE_EQ(r.forecast_with[61].predicted_balance, 4700);  // 15 August
}

// Dated ten days back, a weekly purchase is paid on the first forecast day
// and then every seven days from it: not again three days later, on the
// date its old schedule gave.
TEST(SimulatorDecide, ARepeatingPurchaseDatedInThePastRunsItsScheduleFromTheFirstDay) {
  const DecisionResult r = decide({}, 1000, {.date = "2025-06-04", .recurring = "weekly", .amount = 40});
  EXPECT_DOUBLE_EQ(r.forecast_with[0].predicted_balance, 960);  // 15 June
  EXPECT_EQ(r.forecast_with[3].date, "2025-06-18");
  EXPECT_DOUBLE_EQ(r.forecast_with[3].predicted_balance, 960);  // the old schedule's 18 June
  EXPECT_DOUBLE_EQ(r.forecast_with[6].predicted_balance, 960);
  EXPECT_DOUBLE_EQ(r.forecast_with[7].predicted_balance, 920);  // 22 June
  EXPECT_DOUBLE_EQ(r.forecast_with.back().predicted_balance, 1000 - 13 * 40);  // 15 June to 12 September
  EXPECT_DOUBLE_EQ(r.balance_after_purchase, 1000 - 13 * 40);
}

TEST(SimulatorDecide, ABetterDayAfterPayday) {
  // A salary of 3,000 every two weeks, last on 6 June: next on 20 June.
  std::vector<json> txs;
  for (const char* date : {"2025-04-25", "2025-05-09", "2025-05-23", "2025-06-06"}) {
    txs.push_back(tx_value({.date = date, .amount = "3000.00", .description = "ACME CORP DES:PAYROLL",
                            .category = "Income", .tx_type = "ach"}));
  }
  const DecisionResult r = decide(txs, 400, {.amount = 350});
  const auto* risky = std::get_if<Risky>(&r.verdict);
  ASSERT_NE(risky, nullptr) << to_json(r.verdict).dump();
  EXPECT_DOUBLE_EQ(risky->lowest_balance, 50);
  EXPECT_EQ(risky->lowest_date, "2025-06-15");
  ASSERT_TRUE(r.better_date);
  EXPECT_EQ(*r.better_date, "2025-06-20");  // the payday itself
  EXPECT_DOUBLE_EQ(*r.better_date_balance, 3050);
  EXPECT_EQ(r.suggestion,
            "This $350 purchase is risky \u2014 your balance could drop to $50 around 2025-06-15. "
            "A safer time would be 2025-06-20.");
}

TEST(SimulatorDecide, AnUnreadableDateFails) {
  const std::vector<json> none;
  const std::vector<AccountBalance> balances;
  for (const char* date : {"2025-13-01", "2025-6-31", "15/06/2025", "2025-06-1x"}) {
    auto r = run_decision({none, balances, kNoSignals, kNoTokens}, {.date = date, .amount = 1}, fixed_context());
    ASSERT_FALSE(r.ok()) << date;
    EXPECT_TRUE(r.error().starts_with("Invalid date '" + std::string(date) + "': ")) << r.error();
  }
}

}  // namespace
}  // namespace wexo::teller::simulator
