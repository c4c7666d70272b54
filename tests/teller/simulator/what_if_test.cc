// What-if scenarios: the backward replay over a window of the past (with
// its window clamped to the history), the forward projection (an added
// expense injected as a repeating event, suggested cuts), the insight texts
// and the scenarios refused because they would change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator_values.h"
#include "teller/analytics/merchant.h"
#include "teller/simulator/what_if.h"

namespace wexo::teller::simulator {
namespace {

using testing::fixed_context;
using testing::tx_value;

using testing::kNoSignals;
using testing::kNoTokens;

// Runs single scenarios against small histories whose results can be worked out by hand. Each case
// goes through this helper, which puts the whole starting balance on one checking account, adds no
// outside signals or income overrides, and fixes today at 14 June 2025, so that dates, windows and
// insight texts come out the same on each run. A backward scenario replays past transactions and
// fills the actual and alternate timelines; a forward one compares a baseline forecast with a
// modified one. Scenarios that cannot be run come back as an error text.
Result<WhatIfResult> what_if(const std::vector<json>& txs, double start, const WhatIfScenario& scenario) {
  const std::vector<AccountBalance> balances = {{"chk", start}};
  return run_what_if({txs, balances, kNoSignals, kNoTokens}, scenario, fixed_context());
}

// An old deposit (so that a 180-day window lies within the history) and
// three monthly charges of 15.00 from SPOTIFY.
std::vector<json> spotify_history() {
  // Spending adds up to 3 x 15 + 40 = 85. The deposit of 2 November lies before the default
  // window, which opens on 16 December 2024, so it lengthens the history without changing the
  // replayed balances.
  return {tx_value({.date = "2024-11-02", .amount = "1200.00", .description = "ACME CORP DES:PAYROLL", .category = "Income"}),
          tx_value({.date = "2025-04-01", .amount = "-15.00", .description = "SPOTIFY USA", .category = "Entertainment"}),
          tx_value({.date = "2025-05-01", .amount = "-15.00", .description = "SPOTIFY USA", .category = "Entertainment"}),
          tx_value({.date = "2025-06-01", .amount = "-15.00", .description = "SPOTIFY USA", .category = "Entertainment"}),
          tx_value({.date = "2025-06-03", .amount = "-40.00", .description = "SAFEWAY", .category = "Groceries"})};
}

TEST(SimulatorWhatIf, BackwardCancellation) {
  const auto r = what_if(spotify_history(), 1000,
                         {.direction = WhatIfDirection::Backward, .scenario_type = ScenarioType::CancelSubscription,
                          .merchant = "Spotify USA", .start_date = "2025-03-16"});
  ASSERT_TRUE(r.ok()) << r.error();
  // Three charges of 15 fall in the window. Its 90 days make 3 months, so the impact is 45 / 3 =
  // 15 a month and 15 x 12 = 180 a year.
  EXPECT_DOUBLE_EQ(r->difference, 45);
  EXPECT_EQ(r->months_in_window, 3u);
  EXPECT_DOUBLE_EQ(r->monthly_impact, 15);
  EXPECT_DOUBLE_EQ(r->annualized_impact, 180);
  EXPECT_DOUBLE_EQ(r->total_actual_spent, 85);
  // Of the 85 actually spent, only the 40 at SAFEWAY remain.
  EXPECT_DOUBLE_EQ(r->total_alternate_spent, 40);
  EXPECT_EQ(r->insight, "If you had Cancelling Spotify USA months ago, you'd have $45 more today (~$15/mo).");
  ASSERT_EQ(r->actual_timeline.size(), 91u);  // 16 March to 14 June
  EXPECT_EQ(r->actual_timeline.front().date, "2025-03-16");
  // The actual timeline is anchored at its end: today's 1000 is given, so the opening balance is
  // 1000 plus the 85 spent since.
  EXPECT_DOUBLE_EQ(r->actual_timeline.front().balance, 1085);
  EXPECT_DOUBLE_EQ(r->actual_timeline.back().balance, 1000);  // the current balance
  // The three skipped charges stay in the balance: 1000 + 45.
  EXPECT_DOUBLE_EQ(r->alternate_timeline.back().balance, 1045);
  // 16 March plus 16 days is 1 April, the day of the first charge.
  const auto& april = r->alternate_timeline[16];
  ASSERT_EQ(april.date, "2025-04-01");
  ASSERT_EQ(april.transactions.size(), 1u);
  // A cancelled charge stays in the day's list, marked as not included and with its signed amount,
  // so the caller can still show what was removed.
  EXPECT_FALSE(april.transactions[0].included);
  EXPECT_EQ(april.transactions[0].merchant, analytics::normalize_merchant("SPOTIFY USA"));
  EXPECT_DOUBLE_EQ(april.transactions[0].amount, -15);
  // The investment value belongs to InvestInstead, and a replay of the past makes no forecast.
  EXPECT_FALSE(r->investment_value);
  EXPECT_TRUE(r->baseline_forecast.empty());
}

TEST(SimulatorWhatIf, BackwardDefaultWindowAndStartErrors) {
  // Neither a start date nor an amount is given, so the defaults apply: 180 days back and a cut of
  // 30%.
  const WhatIfScenario cut{.direction = WhatIfDirection::Backward, .scenario_type = ScenarioType::ReduceSpending};
  auto r = what_if(spotify_history(), 1000, cut);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->actual_timeline.size(), 181u);
  EXPECT_EQ(r->months_in_window, 6u);
  // 30% of the 85 spent is 25.50; the deposit is not spending and is left alone.
  EXPECT_DOUBLE_EQ(r->difference, 0.3 * 85);
  EXPECT_EQ(r->insight.substr(0, 32), "If you had Reducing spending by ");

  WhatIfScenario slashes = cut;
  slashes.start_date = "16/03/2025";  // given but unreadable: an error, not the default window
  r = what_if(spotify_history(), 1000, slashes);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Invalid start_date '16/03/2025': expected a valid date written YYYY-MM-DD");

  WhatIfScenario unpadded = cut;
  unpadded.start_date = "2025-3-16";  // "%Y-%m-%d" reads it as 16 March
  r = what_if(spotify_history(), 1000, unpadded);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->actual_timeline.size(), 91u);  // 16 March to 14 June

  WhatIfScenario today = cut;
  // Today itself is refused, because the start has to lie before today.
  today.start_date = "2025-06-14";
  r = what_if(spotify_history(), 1000, today);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Backward replay start_date must be in the past");
}

TEST(SimulatorWhatIf, BackwardWindowBeginsWithTheHistory) {
  // The history starts on 15 May: a 180-day window would spread one month's
  // difference over six.
  const std::vector<json> txs = {
      tx_value({.date = "2025-05-15", .amount = "-20.00", .description = "GYM", .category = "Health & Medical"}),
      tx_value({.date = "2025-06-10", .amount = "-20.00", .description = "GYM", .category = "Health & Medical"})};
  const auto r = what_if(txs, 500, {.direction = WhatIfDirection::Backward,
                                    .scenario_type = ScenarioType::CancelSubscription, .merchant = "GYM"});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->actual_timeline.front().date, "2025-05-15");
  // From 15 May to 14 June is 30 days, and both ends are listed.
  EXPECT_EQ(r->actual_timeline.size(), 31u);
  EXPECT_EQ(r->months_in_window, 1u);
  // The two charges make 40 over one month. Spread over six months they would come to only about
  // 6.67.
  EXPECT_DOUBLE_EQ(r->monthly_impact, 40);
}

TEST(SimulatorWhatIf, BackwardAddedExpenseAndInvestment) {
  auto r = what_if(spotify_history(), 1000,
                   {.direction = WhatIfDirection::Backward, .scenario_type = ScenarioType::AddExpense,
                    .amount = 50, .start_date = "2025-03-16"});
  ASSERT_TRUE(r.ok()) << r.error();
  // With no frequency given the expense repeats monthly from the start date. The next one, on 16
  // June, falls after today, so 3 x 50 are counted.
  EXPECT_DOUBLE_EQ(r->difference, -150);  // 16 March, April and May
  // The added expense is the last entry of its day. Without a merchant it goes by the name "New
  // Expense".
  EXPECT_EQ(r->alternate_timeline.front().transactions.back().merchant, "New Expense");
  EXPECT_EQ(r->alternate_timeline.front().transactions.back().category, "Added");
  EXPECT_EQ(r->insight, "Adding that would have cost you $150 more over this period (~$50/mo).");

  r = what_if(spotify_history(), 1000,
              {.direction = WhatIfDirection::Backward, .scenario_type = ScenarioType::InvestInstead,
               .merchant = "SPOTIFY USA", .start_date = "2025-03-16", .investment_return_pct = 0});
  ASSERT_TRUE(r.ok()) << r.error();
  // The value is optional and is dereferenced next.
  ASSERT_TRUE(r->investment_value);
  EXPECT_DOUBLE_EQ(*r->investment_value, 45);  // 15 a month for 3 months at no return
}

TEST(SimulatorWhatIf, ForwardAddedExpenseIsARepeatingEvent) {
  const auto r = what_if({}, 150, {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::AddExpense,
                                   .merchant = "Storage unit", .amount = 100, .horizon_days = 60});
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->modified_forecast.size(), 60u);
  // The first payment falls on tomorrow, which is entry 0: 150 - 100 = 50. With no history nothing
  // else moves the balance.
  EXPECT_DOUBLE_EQ(r->modified_forecast.front().predicted_balance, 50);   // 15 June
  // 30 days after 15 June is 15 July, when the second payment takes 50 to -50. That is the date
  // goes_negative reports.
  EXPECT_DOUBLE_EQ(r->modified_forecast[30].predicted_balance, -50);      // 15 July
  EXPECT_EQ(r->goes_negative, "2025-07-15");
  // The 60 days end on 13 August, before a third payment on the 15th, so two payments of 100
  // count.
  EXPECT_DOUBLE_EQ(r->difference, -200);
  EXPECT_EQ(r->months_in_window, 2u);
  EXPECT_DOUBLE_EQ(r->monthly_impact, -100);
  // The empty history predicts no spending, so the whole 200 belongs to the scenario.
  EXPECT_DOUBLE_EQ(r->total_actual_spent, 0);
  EXPECT_DOUBLE_EQ(r->total_alternate_spent, 200);
  EXPECT_TRUE(r->suggested_cuts.empty());  // no cancellable charge to cut
  EXPECT_EQ(r->insight, "Adding Storage unit would cost ~$100/mo ($200 over 2 months).");
}

TEST(SimulatorWhatIf, ForwardCutsOffsetAnAddedExpense) {
  std::vector<json> txs;
  // Four charges a month apart, enough for the detector to see a recurring charge that can be cut.
  for (const char* date : {"2025-03-10", "2025-04-10", "2025-05-10", "2025-06-10"}) {
    txs.push_back(tx_value({.date = date, .amount = "-15.49", .description = "NETFLIX.COM",
                            .category = "Entertainment", .tx_type = "card_payment"}));
  }
  const auto r = what_if(txs, 100, {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::AddExpense,
                                    .amount = 500, .horizon_days = 60});
  ASSERT_TRUE(r.ok()) << r.error();
  // Cuts are suggested for a balance that falls below zero, and the expense of 500 against 100
  // brings that about.
  ASSERT_TRUE(r->goes_negative);
  ASSERT_EQ(r->suggested_cuts.size(), 1u);
  const SuggestedCut& cut = r->suggested_cuts[0];
  EXPECT_EQ(cut.category, "Entertainment");
  EXPECT_DOUBLE_EQ(cut.current_monthly, 15.49);  // two occurrences over two months
  EXPECT_DOUBLE_EQ(cut.cut_pct, 50);            // the shortfall is far more than half
  // Half of 15.49 is 7.745, which is no whole number of cents. The tolerance accepts both 7.74 and
  // 7.75.
  EXPECT_NEAR(cut.cut_amount, 7.745, 0.0051);
  // Worked out from the cut as rounded, so that the two parts add up to the current 15.49.
  EXPECT_DOUBLE_EQ(cut.suggested_monthly, round_cents(15.49 - cut.cut_amount));
}

TEST(SimulatorWhatIf, ForwardCancellationAndInvestment) {
  std::vector<json> txs;
  for (const char* date : {"2025-03-10", "2025-04-10", "2025-05-10", "2025-06-10"}) {
    txs.push_back(tx_value({.date = date, .amount = "-15.49", .description = "NETFLIX.COM",
                            .category = "Entertainment", .tx_type = "card_payment"}));
  }
  auto r = what_if(txs, 1000, {.direction = WhatIfDirection::Forward,
                               .scenario_type = ScenarioType::InvestInstead, .merchant = "NETFLIX.COM",
                               .investment_return_pct = 0});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_GT(r->difference, 0);
  // No horizon is given, so the default of 90 days applies, which is 3 months.
  EXPECT_EQ(r->months_in_window, 3u);
  ASSERT_TRUE(r->investment_value);
  EXPECT_NEAR(*r->investment_value, std::abs(r->monthly_impact) * 3, 0.011);
  // With 1000 to start from there is no shortfall that a cut would have to cover.
  EXPECT_TRUE(r->suggested_cuts.empty());

  r = what_if(txs, 1000, {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::InvestInstead,
                          .merchant = "NETFLIX.COM", .horizon_days = 0});
  ASSERT_TRUE(r.ok()) << r.error();
  // A horizon of 0 days has no months to divide by. The monthly impact is then 0, and the
  // investment value is still present, as 0.
  EXPECT_EQ(r->months_in_window, 0u);
  EXPECT_DOUBLE_EQ(r->monthly_impact, 0);
  EXPECT_DOUBLE_EQ(*r->investment_value, 0);

  r = what_if(txs, 1000, {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::CancelSubscription,
                          .merchant = "NETFLIX.COM", .horizon_days = 1000});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->modified_forecast.size(), 365u);
  // 365 / 30 is about 12.2, so a month that has begun counts as a whole one.
  EXPECT_EQ(r->months_in_window, 13u);  // the forecast's 365 days, not the 1000 asked for
}

TEST(SimulatorWhatIf, ForwardReducedSpendingAndIncome) {
  const std::vector<json> txs = {
      tx_value({.date = "2025-06-01", .amount = "-100.00", .description = "SAFEWAY", .category = "Groceries"}),
      tx_value({.date = "2025-06-08", .amount = "-100.00", .description = "SAFEWAY", .category = "Groceries"})};
  const auto reduced = what_if(txs, 5000, {.direction = WhatIfDirection::Forward,
                                          .scenario_type = ScenarioType::ReduceSpending, .horizon_days = 30});
  ASSERT_TRUE(reduced.ok()) << reduced.error();
  EXPECT_GT(reduced->difference, 0);
  // A cut of 30% leaves 70% of the predicted spending. The tolerance leaves room for rounding
  // along the 30 days.
  EXPECT_NEAR(reduced->total_alternate_spent, 0.7 * reduced->total_actual_spent, 0.2);
  // Without a merchant or a category the text says "that".
  EXPECT_EQ(reduced->insight.substr(0, 32), "Reducing spending by 30% on that");

  std::vector<json> pay;
  for (const char* date : {"2025-03-01", "2025-04-01", "2025-05-01", "2025-06-01"}) {
    pay.push_back(tx_value({.date = date, .amount = "2000.00", .description = "ACME CORP DES:PAYROLL", .category = "Income"}));
  }
  const auto raised = what_if(pay, 0, {.direction = WhatIfDirection::Forward,
                                       .scenario_type = ScenarioType::IncomeChange, .amount = 10});
  ASSERT_TRUE(raised.ok()) << raised.error();
  // The default 90 days reach 12 September and take in the paydays of 1 July, 1 August and 1
  // September. 10% of 2000 is 200 for each.
  EXPECT_DOUBLE_EQ(raised->difference, 600);  // three paydays of 200 more
  EXPECT_EQ(raised->insight, "Changing income by 10% for that would save you ~$200/mo ($600 over 3 months).");
}

struct RefusedCase {
  const char* name;
  WhatIfScenario scenario;
  // The full text is expected, since it tells the user what is missing.
  const char* error;
};

TEST(SimulatorWhatIf, ScenariosThatWouldChangeNothingAreRefused) {
  // The merchant and the expense amount are asked for in both directions. SwitchToAnnual is
  // refused even with a merchant given, and IncomeChange runs only forward, where it needs an
  // amount.
  const RefusedCase cases[] = {
      {"forward cancellation without a merchant",
       {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::CancelSubscription},
       "CancelSubscription requires a merchant"},
      {"backward cancellation without a merchant",
       {.direction = WhatIfDirection::Backward, .scenario_type = ScenarioType::CancelSubscription},
       "CancelSubscription requires a merchant"},
      {"category cut without a category",
       {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::CancelCategory},
       "CancelCategory requires a category"},
      {"investment without a merchant",
       {.direction = WhatIfDirection::Backward, .scenario_type = ScenarioType::InvestInstead},
       "InvestInstead requires a merchant"},
      {"forward expense without an amount",
       {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::AddExpense},
       "AddExpense requires an amount"},
      {"backward expense without an amount",
       {.direction = WhatIfDirection::Backward, .scenario_type = ScenarioType::AddExpense},
       "AddExpense requires an amount"},
      {"backward income change",
       {.direction = WhatIfDirection::Backward, .scenario_type = ScenarioType::IncomeChange, .amount = 10},
       "IncomeChange can only be projected forward"},
      {"forward income change without an amount",
       {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::IncomeChange},
       "IncomeChange requires an amount"},
      {"switch to annual",
       {.direction = WhatIfDirection::Forward, .scenario_type = ScenarioType::SwitchToAnnual, .merchant = "NETFLIX"},
       "SwitchToAnnual cannot be simulated: no annual price is known for the charges"},
  };
  for (const RefusedCase& c : cases) {
    const auto r = what_if(spotify_history(), 1000, c.scenario);
    // Fatal, because only a failed result has an error to read in the next line.
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
}

TEST(SimulatorWhatIf, VerbPhrases) {
  // The missing amount stands for a cut of 30%, the same default that the replay uses.
  EXPECT_EQ(scenario_verb({.scenario_type = ScenarioType::ReduceSpending}), "Reducing spending by 30% on");
  // The percentage is shown without decimals, so 12.4 reads as 12%.
  EXPECT_EQ(scenario_verb({.scenario_type = ScenarioType::ReduceSpending, .amount = 12.4}), "Reducing spending by 12% on");
  // An income change has no default percentage. The phrase shows 0%, and running such a scenario
  // is refused.
  EXPECT_EQ(scenario_verb({.scenario_type = ScenarioType::IncomeChange}), "Changing income by 0% for");
  EXPECT_EQ(scenario_verb({.scenario_type = ScenarioType::InvestInstead}), "Investing instead of");
  EXPECT_EQ(scenario_verb({.scenario_type = ScenarioType::CancelCategory}), "Cutting");
}

}  // namespace
}  // namespace wexo::teller::simulator
