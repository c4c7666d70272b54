// The forecast engine over a stored ledger with a fixed day: a golden
// timeline worked out by hand, the band and pressure flags of a spending
// profile, injected events, the horizon's limits, and the finishing steps
// (pressure points, summary, burn rates, safe-to-spend, metadata).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../store_fixture.h"
#include "common/calendar.h"
#include "simulator_values.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/simulator/forecast.h"
#include "teller/simulator/forecast_summary.h"
#include "teller/simulator/input.h"
#include "teller/simulator/profile.h"

namespace wexo::teller::simulator {
namespace {

using testing::fixed_context;
using testing::kSimToday;
using testing::tx_value;

using testing::kNoSignals;
using testing::kNoTokens;

// A salary of 2,000.00 on the 1st and a car loan of 350.00 on the 5th, from
// March to June 2025, stored with their classifications.
class SimulatorForecastTest : public testing::StoreTest {
 protected:
  // Builds the history that the fixture's tests share. The rows go into the store first, their
  // classifications next under the same transaction ids, and `load_history` runs last, so it reads
  // both back. Loading any earlier would leave `history_` without the salary and the loan.
  void SetUp() override {
    StoreTest::SetUp();
    std::vector<CachedTransaction> txs;
    std::vector<TxIntelligence> classes;
    // Four months give each series four monthly occurrences, the last on 1 and 5 June. All lie
    // before the fixed day, 14 June, so the next ones fall on 1 and 5 July.
    for (const char* month : {"03", "04", "05", "06"}) {
      auto pay = testing::make_tx(std::string("pay-") + month, "chk", "2000.00", std::string("2025-") + month + "-01");
      pay.description = "ACME CORP DES:PAYROLL ID:991";
      pay.tx_type = "ach";
      // The category written here is the one the golden test expects on the forecast's events:
      // "Income" on the salary and "Loan & Debt" on the loan.
      classes.push_back({pay.id, "income", "", "Income", ""});
      auto loan = testing::make_tx(std::string("loan-") + month, "chk", "-350.00", std::string("2025-") + month + "-05");
      loan.description = "TOYOTA FINANCIAL SVCS";
      loan.tx_type = "ach";
      classes.push_back({loan.id, "expense", "", "Loan & Debt", ""});
      txs.push_back(pay);
      txs.push_back(loan);
    }
    ASSERT_TRUE(cache::upsert_transactions(txs).empty());
    cache::save_tx_intelligence(classes);
    auto history = load_history();
    ASSERT_TRUE(history.ok()) << history.error();
    history_ = std::move(*history);
  }

  // Runs the engine on the stored history with the given balances and the fixed context, so a test
  // varies only balances, horizon and injected events. `SetUp` must have filled `history_` first.
  ForecastResult forecast(std::vector<AccountBalance> balances, std::uint32_t horizon,
                          const std::vector<InjectedEvent>& events = {}) {
    // The balances move into the fixture before the inputs are built from them, so their storage
    // lasts as long as the test and not just this call.
    balances_ = std::move(balances);
    const RecordForecastInputs inputs{history_.transactions, balances_, kNoSignals, history_.manual_income_tokens};
    return build_forecast_with_events(inputs, horizon, events, fixed_context());
  }

  // Filled once by `SetUp` and only read afterwards. It supplies both the transactions and the
  // manual income tokens of each forecast made through the helper.
  History history_;
  std::vector<AccountBalance> balances_;
};

// Fixes the whole result for a case small enough to work out by hand. The first forecast day is
// the day after the fixed today, so index 0 is 15 June and index 29 is 14 July.
TEST_F(SimulatorForecastTest, GoldenThirtyDays) {
  // 500 in checking and 200 owed on the card: the start is 300.
  const ForecastResult r = forecast({{"chk", 500}, {"card", -200}}, 30);
  ASSERT_EQ(r.timeline.size(), 30u);
  EXPECT_EQ(r.timeline.front().date, "2025-06-15");
  EXPECT_EQ(r.timeline.back().date, "2025-07-14");

  // No everyday spending (the loan's category is not discretionary): the
  // balance only moves on the salary day (1 July) and the loan day (5 July).
  for (const ForecastDay& day : r.timeline) {
    // Zero-padded ISO dates sort as text in calendar order, so plain string comparison is enough.
    // The steps are 300, then 300 + 2000 = 2300 from 1 July, then 2300 - 350 = 1950 from 5 July.
    const double expected = day.date < "2025-07-01" ? 300 : day.date < "2025-07-05" ? 2300 : 1950;
    EXPECT_DOUBLE_EQ(day.predicted_balance, expected) << day.date;
    // Both bounds equal the prediction because the band's width comes from the deviation of
    // everyday spending, which is zero here. Salary and loan days add no uncertainty of their own.
    EXPECT_DOUBLE_EQ(day.upper_bound, expected) << day.date;
    EXPECT_DOUBLE_EQ(day.lower_bound, expected) << day.date;
    // The threshold is the monthly recurring 350 (above 5 % of 300 and 200).
    EXPECT_EQ(day.is_pressure_point, expected < 350) << day.date;
  }
  // Index 0 is 15 June, so 1 July is index 16 and the loan day, 5 July, is index 20. The date
  // assertions catch a shifted timeline before the amounts are compared.
  const ForecastDay& payday = r.timeline[16];
  ASSERT_EQ(payday.date, "2025-07-01");
  EXPECT_DOUBLE_EQ(payday.predicted_income, 2000);
  ASSERT_EQ(payday.recurring_events.size(), 1u);
  // The merchant is a shortened key, not the stored description "ACME CORP DES:PAYROLL ID:991".
  EXPECT_EQ(payday.recurring_events[0].merchant, "ACME");
  EXPECT_TRUE(payday.recurring_events[0].is_income);
  EXPECT_EQ(payday.recurring_events[0].category, "Income");
  const ForecastDay& loan_day = r.timeline[20];
  ASSERT_EQ(loan_day.date, "2025-07-05");
  EXPECT_DOUBLE_EQ(loan_day.predicted_spending, 350);
  ASSERT_EQ(loan_day.recurring_events.size(), 1u);
  EXPECT_FALSE(loan_day.recurring_events[0].is_income);
  EXPECT_EQ(loan_day.recurring_events[0].category, "Loan & Debt");

  // One run of pressure days, 15 to 30 June, at its earliest lowest day.
  ASSERT_EQ(r.pressure_points.size(), 1u);
  // All sixteen flagged days stand at 300, so this also fixes the tie rule: the first of equal
  // lows represents the run.
  EXPECT_EQ(r.pressure_points[0].date, "2025-06-15");
  EXPECT_EQ(r.pressure_points[0].severity, "warning");
  // The nearest recurring event is on 1 July, sixteen days away, so no events converge here and
  // the general advice for a warning is used.
  EXPECT_EQ(r.pressure_points[0].suggestion, "Your balance will be tight. Plan ahead to avoid overdraft.");

  // The card's -200 is added to the 500 in checking, so debts enter the start as negative
  // balances.
  EXPECT_DOUBLE_EQ(r.starting_balance, 300);
  EXPECT_DOUBLE_EQ(r.ending_balance_predicted, 1950);
  EXPECT_DOUBLE_EQ(r.summary.total_predicted_income, 2000);
  EXPECT_DOUBLE_EQ(r.summary.total_predicted_spending, 350);
  EXPECT_DOUBLE_EQ(r.summary.total_recurring_committed, 350);
  // Predicted income less what is committed: 2000 - 350 = 1650.
  EXPECT_DOUBLE_EQ(r.summary.discretionary_budget, 1650);
  EXPECT_EQ(r.summary.biggest_expense_date, "2025-07-05");
  EXPECT_EQ(r.summary.lowest_balance_date, "2025-06-15");
  // The rate is signed and positive when the balance grows: (2000 - 350) / 30 = 55 a day, and 30
  // times that is 1650 a month. With growth there is no day of reaching zero, so the runway below
  // is absent.
  EXPECT_DOUBLE_EQ(r.daily_burn_rate, 55);
  EXPECT_DOUBLE_EQ(r.monthly_burn_rate, 1650);
  EXPECT_FALSE(r.days_until_zero);
  EXPECT_DOUBLE_EQ(r.safe_to_spend_today, 0);  // 300 does not cover the 350 committed
  EXPECT_EQ(r.model_metadata.transaction_count, 8u);
  EXPECT_EQ(r.model_metadata.history_span_days, 96u);  // 1 March to 5 June
  EXPECT_EQ(r.model_metadata.confidence_level, "medium");
  // The salary counts only as an income source, which leaves the loan as the single recurring
  // charge.
  EXPECT_EQ(r.model_metadata.recurring_charges_detected, 1u);
  EXPECT_EQ(r.model_metadata.income_sources_detected, 1u);
  EXPECT_EQ(r.model_metadata.last_sync, "2025-06-14T09:30:00");
}

// The horizon is clamped, not rejected: 0 becomes one day and 400 becomes 365. The empty balance
// list shows that no account is needed to get a timeline.
TEST_F(SimulatorForecastTest, HorizonLimits) {
  EXPECT_EQ(forecast({}, 0).timeline.size(), 1u);
  EXPECT_EQ(forecast({}, 400).timeline.size(), 365u);
}

// Each event holds a name, an optional frequency, an amount and a date. A positive amount is
// spending and a negative one is money in. Without a frequency the event counts once; with
// "monthly" it returns on the same day of the next month.
TEST_F(SimulatorForecastTest, InjectedEvents) {
  // The dereference relies on the literals below being valid dates.
  const auto date = [](const char* text) { return *parse_date(text); };
  const ForecastResult r = forecast({{"chk", 5000}}, 60,
                                    {{"today", std::nullopt, 1000, date("2025-06-14")},
                                     {"once", std::nullopt, 100, date("2025-06-19")},
                                     {"monthly", std::string("monthly"), 10, date("2025-06-19")},
                                     {"refund", std::nullopt, -40, date("2025-06-20")}});
  // The event dated today is before the first day and never counts.
  EXPECT_DOUBLE_EQ(r.timeline[0].predicted_balance, 5000);
  // Index 4 is 19 June, where the single 100 and the first monthly 10 fall together.
  EXPECT_DOUBLE_EQ(r.timeline[4].predicted_spending, 110);  // 19 June: once and monthly
  // The refund raises the balance on 20 June: 5000 - 110 + 40 = 4930.
  EXPECT_DOUBLE_EQ(r.timeline[5].predicted_balance, 5000 - 110 + 40);
  // Thirty days after index 4, only the monthly event comes back. The one-off 100 does not repeat.
  EXPECT_DOUBLE_EQ(r.timeline[34].predicted_spending, 10);  // 19 July
  EXPECT_EQ(r.timeline[34].date, "2025-07-19");
  // Injected events change the day's amounts but are not listed among its recurring events.
  EXPECT_TRUE(r.timeline[4].recurring_events.empty());
}

// With no transactions there is no spending, income or recurring charge to project, so each day
// keeps the starting 1000 and nothing is committed out of it.
TEST(SimulatorForecast, NoHistoryKeepsTheStart) {
  const std::vector<json> none;
  const std::vector<AccountBalance> balances = {{"chk", 1000}};
  const ForecastResult r = build_forecast({none, balances, kNoSignals, kNoTokens}, 10, fixed_context());
  for (const ForecastDay& day : r.timeline) {
    EXPECT_DOUBLE_EQ(day.predicted_balance, 1000) << day.date;
    EXPECT_FALSE(day.is_pressure_point) << day.date;  // threshold max(50, 200)
  }
  EXPECT_EQ(r.model_metadata.confidence_level, "low");
  EXPECT_DOUBLE_EQ(r.safe_to_spend_today, 1000);  // a 10-day horizon still spreads over one month
}

// Recomputes each day from the profile by an independent formula and compares it with the engine.
// The profile is built from the same transactions and the same today, so any difference lies in
// how the forecast applies it.
TEST(SimulatorForecast, TheBandWidensWithTheSquareRootOfTheDay) {
  // Alternate days of 10 and 30 in the last month, a known profile.
  std::vector<json> txs;
  for (int i = 1; i <= 28; ++i) {
    // The subtraction goes through `sys_days` because `year_month_day` has no day arithmetic. This
    // also carries the dates over the month boundary: the loop covers 13 June back to 17 May.
    const auto day = std::chrono::year_month_day(std::chrono::sys_days(kSimToday) - std::chrono::days(i));
    txs.push_back(tx_value({.date = *format_date(day), .amount = i % 2 ? "-10.00" : "-30.00"}));
  }
  const SpendingProfile profile = build_spending_profile(txs, kSimToday);
  // With a zero deviation the band would have no width, and the bound checks below would hold
  // without testing any widening.
  ASSERT_GT(profile.std_dev, 0);
  // 5 % of 3000 is 150, below the floor of 200, so 200 is the pressure threshold that the last
  // check of the loop uses.
  const std::vector<AccountBalance> balances = {{"chk", 3000}};
  const ForecastResult r = build_forecast({txs, balances, kNoSignals, kNoTokens}, 9, fixed_context());
  // Kept unrounded over the whole loop. Amounts are rounded to cents only when compared, so an
  // engine that carried rounded balances forward could drift from this one.
  double balance = 3000;
  for (std::size_t i = 0; i < r.timeline.size(); ++i) {
    const ForecastDay& day = r.timeline[i];
    const auto date = *parse_date(day.date);
    // The first forecast day is one day from today, hence `i + 1`. The trend may move the base by
    // at most half of it in either direction, so a steep slope cannot take over a long forecast.
    const double trend = std::clamp(profile.trend_per_day * static_cast<double>(i + 1), -0.5 * profile.base_daily,
                                    0.5 * profile.base_daily);
    // `iso_encoding` runs from 1 for Monday to 7 for Sunday, so the factors start with Monday at
    // index 0. Months likewise run from 1 to 12 over indexes 0 to 11.
    const double spend = profile.weekday_factors[std::chrono::weekday(std::chrono::sys_days(date)).iso_encoding() - 1] *
                         std::max(profile.base_daily + trend, 0.0) *
                         profile.month_factors[static_cast<unsigned>(date.month()) - 1];
    balance -= spend;
    // The half-width is one deviation on the first day, two on the fourth and three on the ninth.
    const double half = std::sqrt(static_cast<double>(i + 1)) * profile.std_dev;
    EXPECT_DOUBLE_EQ(day.predicted_spending, round_cents(spend)) << day.date;
    EXPECT_DOUBLE_EQ(day.predicted_balance, round_cents(balance)) << day.date;
    EXPECT_DOUBLE_EQ(day.upper_bound, round_cents(balance + half)) << day.date;
    EXPECT_DOUBLE_EQ(day.lower_bound, round_cents(balance - half)) << day.date;
    // Pressure is judged on the lower bound, not on the predicted balance, so a widening band can
    // flag a day whose prediction is still above 200.
    EXPECT_EQ(day.is_pressure_point, balance - half < 200) << day.date;
  }
}

// Makes a timeline day by hand for the finishing steps. The predicted balance equals the lower
// bound, and income and spending keep their defaults until a test sets them.
ForecastDay day_of(const std::string& date, double lower, bool pressure, std::vector<RecurringEvent> events = {}) {
  ForecastDay day;
  day.date = date;
  day.predicted_balance = lower;
  day.lower_bound = lower;
  day.is_pressure_point = pressure;
  day.recurring_events = std::move(events);
  return day;
}

// Pads the day to two digits, so the dates read as ISO dates and also sort correctly as text.
std::string june(int day) { return "2025-06-" + std::string(day < 10 ? "0" : "") + std::to_string(day); }

// Neighbouring flagged days merge into one pressure point placed on the run's lowest day, and an
// unflagged day ends the run.
TEST(SimulatorForecastFinish, OnePressurePointPerRun) {
  std::vector<ForecastDay> timeline;
  // Index 0 is 1 June. The runs are 3 to 6 June (150, 40, 90, 40), 10 June alone (-0.01) and 12
  // June alone (0).
  const double lows[] = {900, 900, 150, 40, 90, 40, 900, 900, 900, -0.01, 900, 0};
  for (int i = 0; i < 12; ++i) {
    // Flags are set by hand to match the lows, so the grouping is tested apart from the threshold
    // that normally sets them.
    const bool flagged = (i >= 2 && i <= 5) || i == 9 || i == 11;
    timeline.push_back(day_of(june(i + 1), lows[i], flagged));
  }
  const std::vector<ParsedRecurringCharge> charges;
  const std::vector<json> txs;
  const ForecastResult r = finish_forecast(timeline, {12, 1000, charges, 0, 0, txs, ""});
  ASSERT_EQ(r.pressure_points.size(), 3u);
  EXPECT_EQ(r.pressure_points[0].date, june(4));  // 40 twice: the earlier one
  EXPECT_EQ(r.pressure_points[0].severity, "danger");
  EXPECT_EQ(r.pressure_points[1].date, june(10));
  // Only a balance below zero is critical. The last run, at exactly 0, is still "danger".
  EXPECT_EQ(r.pressure_points[1].severity, "critical");
  EXPECT_EQ(r.pressure_points[2].date, june(12));  // a run that lasts to the end
  EXPECT_EQ(r.pressure_points[2].severity, "danger");
}

// Covers collecting the recurring events around a date and turning them into advice. The text
// depends on the severity and on whether any events were found.
TEST(SimulatorForecastFinish, ConvergingEventsAndTheirAdvice) {
  const RecurringEvent rent{"OAKWOOD", "Oakwood Apartments", 1500, "monthly", "Housing", false, true, false};
  const RecurringEvent salary{"ACME CORP", "ACME CORP", 2000, "biweekly", "Income", true, false, false};
  // Around 5 June, the rent two days earlier is inside the window and the rent four days later is
  // outside, so two of the three events are collected.
  std::vector<ForecastDay> timeline = {day_of(june(1), 900, false), day_of(june(3), 900, false, {rent}),
                                       day_of(june(5), 50, true, {salary}), day_of(june(9), 900, false, {rent})};
  const auto events = collect_converging_events(timeline, june(5));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].merchant, "OAKWOOD");
  // The total adds the amounts whatever their direction: 1500 of rent and 2000 of salary give
  // 3500, with income not set against spending.
  EXPECT_EQ(generate_pressure_suggestion(events, "danger"),
            "Oakwood Apartments, ACME CORP converge here ($3500 total). "
            "Consider moving a payment date or building a buffer.");
  // A date that cannot be read gives an empty list instead of a failure.
  EXPECT_TRUE(collect_converging_events(timeline, "June 5").empty());

  // At most three names are listed, but the total still covers all five events: 5 x 1500 = 7500.
  const std::vector<RecurringEvent> five(5, rent);
  EXPECT_EQ(generate_pressure_suggestion(five, "critical"),
            "Oakwood Apartments, Oakwood Apartments, Oakwood Apartments converge here ($7500 total). "
            "This will push you into negative balance.");
  EXPECT_EQ(generate_pressure_suggestion({}, "danger"),
            "Your balance will be very low. Avoid large purchases around this date.");
  EXPECT_EQ(generate_pressure_suggestion({}, "critical"),
            "Your balance may go negative. Consider deferring non-essential spending.");
}

// One row for the finishing step: a start, the same signed net on each day, and the runway and
// safe amount expected from them. An empty `days_until_zero` means the balance never runs out or
// there is nothing to use up.
struct FinishCase {
  const char* name;
  double start;
  double daily_net;
  std::uint32_t horizon;
  double committed_monthly;  // one monthly charge of this amount
  std::optional<std::uint32_t> days_until_zero;
  double safe_to_spend;
};

// The runway is the start over the daily outflow, rounded up: 900 / 31 is 29.03, so 30 days. The
// safe amount is the start less the committed total, spread over the horizon's months, with at
// least one month and never below zero: (3000 - 3 x 200) / 3 = 800 over 90 days, but (3000 - 200)
// / 1 = 2800 over 15. For 433.34 a month the committed 1300.02 exceeds 1000, which gives 0.
TEST(SimulatorForecastFinish, BurnRatesRunwayAndSafeToSpend) {
  const FinishCase cases[] = {
      {"900 at -30 a day", 900, -30, 30, 0, 30, 900},
      {"900 at -31 a day rounds up", 900, -31, 30, 0, 30, 900},
      {"nothing to use up", 0, -30, 30, 0, std::nullopt, 0},
      {"a growing balance", 900, 5, 30, 0, std::nullopt, 900},
      {"committed beyond the start", 1000, 0, 90, 433.34, std::nullopt, 0},
      {"three months of 200 committed", 3000, 0, 90, 200, std::nullopt, 800},
      {"a short horizon spreads over one month", 3000, 0, 15, 200, std::nullopt, 2800},
      {"a tiny outflow clamps the runway", 1e12, -1e-9, 30, 0, 4294967295u, 1e12},
  };
  for (const FinishCase& c : cases) {
    std::vector<ForecastDay> timeline;
    for (std::uint32_t i = 0; i < c.horizon; ++i) {
      // All days share one date, since only the sums of income and spending matter here. The sign
      // of the net decides which of the two fields receives its absolute value.
      ForecastDay day = day_of(june(1), 1000, false);
      (c.daily_net < 0 ? day.predicted_spending : day.predicted_income) = std::abs(c.daily_net);
      timeline.push_back(day);
    }
    std::vector<ParsedRecurringCharge> charges;
    // A zero leaves the charge list empty, so those rows test the case of nothing committed.
    if (c.committed_monthly > 0) charges.push_back({.frequency = "monthly", .amount = c.committed_monthly});
    const std::vector<json> txs;
    const ForecastResult r = finish_forecast(timeline, {c.horizon, c.start, charges, 0, 0, txs, ""});
    EXPECT_EQ(r.days_until_zero, c.days_until_zero) << c.name;
    EXPECT_NEAR(r.safe_to_spend_today, c.safe_to_spend, 0.005) << c.name;
    EXPECT_NEAR(r.daily_burn_rate, round_cents(c.daily_net), 1e-9) << c.name;
    // The monthly rate is thirty times the unrounded daily one, whatever the horizon.
    EXPECT_NEAR(r.monthly_burn_rate, round_cents(30 * c.daily_net), 1e-6) << c.name;
  }
}

// Committed amounts count whole occurrences: a weekly 10 over 30 days is 4 x 10 = 40, not 42.86.
// An annual 120 counts in full even over 90 days.
TEST(SimulatorForecastFinish, CommittedAmountsAndTies) {
  const std::vector<ParsedRecurringCharge> weekly = {{.frequency = "weekly", .amount = 10}};
  const std::vector<ParsedRecurringCharge> annual = {{.frequency = "annual", .amount = 120}};
  const std::vector<json> txs = {tx_value({.date = "2024-01-01", .amount = "1"}),
                                 tx_value({.date = "2024-06-30", .amount = "1"})};
  // Only two days long against a horizon of 30, which shows that the committed total follows the
  // horizon passed in and not the timeline's length.
  std::vector<ForecastDay> timeline = {day_of(june(1), 100, false), day_of(june(2), 100, false)};
  timeline[0].predicted_spending = timeline[1].predicted_spending = 20;
  ForecastResult r = finish_forecast(timeline, {30, 0, weekly, 0, 0, txs, ""});
  EXPECT_DOUBLE_EQ(r.summary.total_recurring_committed, 40);
  EXPECT_EQ(r.summary.biggest_expense_date, june(2));  // the later of equal spending
  EXPECT_EQ(r.summary.lowest_balance_date, june(1));   // the earlier of equal balances
  // 1 January to 30 June 2024 is 181 days, with 29 February included. Two transactions are enough
  // for "high" confidence at this span.
  EXPECT_EQ(r.model_metadata.history_span_days, 181u);
  EXPECT_EQ(r.model_metadata.confidence_level, "high");
  r = finish_forecast(timeline, {90, 0, annual, 0, 0, txs, ""});
  EXPECT_DOUBLE_EQ(r.summary.total_recurring_committed, 120);
}

// The history's span runs from its earliest to its latest date compared as
// dates: a stored "2026-12-9" is the ninth of December, later than
// "2026-12-10" is as text.
TEST(SimulatorForecastFinish, HistorySpanReadsUnpaddedDates) {
  // A single ordinary day, because the span depends on the transactions alone.
  const std::vector<ForecastDay> timeline = {day_of(june(1), 100, false)};
  struct Case {
    const char* name;
    std::vector<const char*> dates;
    std::uint32_t span;
  };
  // In the second row, 5 January to 10 December is 339 days. Comparing as text would pick
  // "2026-12-9" as the latest and give 338. The last row has just one readable date, so its span
  // is 0.
  const Case cases[] = {
      {"unpadded latest", {"2026-12-01", "2026-12-9"}, 8},
      {"unpadded beside a later padded one", {"2026-1-5", "2026-12-9", "2026-12-10"}, 339},
      {"one date", {"2026-12-9"}, 0},
      {"an unreadable date", {"2026-12-01", "9/12/2026"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<json> txs;
    for (const char* date : c.dates) txs.push_back(tx_value({.date = date, .amount = "-1"}));
    const ForecastResult r = finish_forecast(timeline, {30, 0, {}, 0, 0, txs, ""});
    EXPECT_EQ(r.model_metadata.history_span_days, c.span) << c.name;
  }
}

struct LowestCase {
  const char* name;
  double balance;
  const char* severity;
};

// The severity steps are below 0 critical, below 100 danger, below 500 warning, and otherwise ok.
// The rows sit right at these edges, with 500 itself already ok.
TEST(SimulatorForecastFinish, LowestPointSeverity) {
  const LowestCase cases[] = {
      {"just under the cushion", 499.99, "warning"}, {"the cushion", 500, "ok"},
      {"just negative", -0.01, "critical"},          {"under 100", 99.99, "danger"},
  };
  for (const LowestCase& c : cases) {
    // The second and third days tie, so the expected 2 June also shows that the earlier of equal
    // lows wins.
    const auto point = find_lowest_point({day_of(june(1), 2000, false), day_of(june(2), c.balance, false),
                                          day_of(june(3), c.balance, false)});
    EXPECT_EQ(point.severity, c.severity) << c.name;
    EXPECT_EQ(point.date, june(2)) << c.name;
  }
  // An empty timeline has no lowest day and is reported as "ok" instead of failing.
  EXPECT_EQ(find_lowest_point({}).severity, "ok");
}

}  // namespace
}  // namespace wexo::teller::simulator
