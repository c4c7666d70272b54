// The backward what-if: the window's transactions replayed day by day as
// they happened and under the scenario, both from the balance the window
// began with.
#include <map>
#include <vector>

#include "common/calendar.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"
#include "teller/simulator/due_dates.h"
#include "teller/simulator/what_if_directions.h"

namespace wexo::teller::simulator::what_if_detail {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Money in raises the balance and money out lowers it, on either kind of
// account (a credit account's positive amount is a charge).
template <class Tx>
double effect_of(const Tx& tx) {
  const double amount = value_amount(tx);
  // A missing account type reads as empty text, so the amount keeps its own sign. A credit charge
  // of 25 and a checking amount of -25 both give -25.
  return finance::tx_text_or_empty(tx, "account_type") == "credit" ? -amount : amount;
}

// The running state of one replay: replay_one adds to the totals, and replay_backward moves the
// balances at the end of each day. It refers to the scenario rather than copying it, so the
// scenario must outlive it.
struct Replay {
  const WhatIfScenario& scenario;
  std::string scenario_merchant;  // normalised once
  double factor = 1;              // ReduceSpending's share kept
  double actual_balance = 0;
  double alternate_balance = 0;
  double actual_spent = 0;
  double alternate_spent = 0;
  double saved = 0;
  analytics::MerchantKeyMemo merchant_keys{};  // of the replayed descriptions
};

// `merchant` has to be a normalised key, because scenario_merchant is one. A scenario without the
// merchant or category that its type needs removes nothing.
template <class Tx>
bool removes(const Replay& r, const Tx& tx, const std::string& merchant) {
  switch (r.scenario.scenario_type) {
    case ScenarioType::CancelSubscription:
    case ScenarioType::InvestInstead:
      return r.scenario.merchant && merchant == r.scenario_merchant;
    case ScenarioType::CancelCategory:
      return r.scenario.category && category_or_uncategorized(tx) == *r.scenario.category;
    default:
      return false;
  }
}

template <class Tx>
bool is_reduced(const Replay& r, const Tx& tx) {
  // Without a category the reduction reaches every transaction. The caller checks that the
  // transaction is spending.
  return r.scenario.scenario_type == ScenarioType::ReduceSpending &&
         (!r.scenario.category || category_or_uncategorized(tx) == *r.scenario.category);
}

// One transaction into both day lists; returns the two changes of the day.
template <class Tx>
void replay_one(Replay& r, const Tx& tx, HistoricalDay& actual, HistoricalDay& alternate, double& actual_change,
                double& alternate_change) {
  // Zero for a transaction that is not spending: it still moves the balances through its effect
  // but stays out of the spending totals.
  const double spend = finance::spending_amount(tx).value_or(0);
  const double effect = effect_of(tx);
  const std::string& merchant = r.merchant_keys.key_of(finance::tx_text_or_empty(tx, "description"));
  const std::string category(finance::tx_text_or_empty(tx, "category"));
  if (spend > 0) r.actual_spent += spend;
  actual.transactions.push_back({merchant, effect, category, true});
  actual_change += effect;

  // A removed transaction stays in the alternate day's list, flagged false, so that both lists
  // show the same entries. Its effect reaches neither the alternate balance nor the alternate
  // spending.
  if (removes(r, tx, merchant)) {
    if (spend > 0) r.saved += spend;
    alternate.transactions.push_back({merchant, effect, category, false});
    return;
  }
  double alternate_effect = effect;
  double alternate_spend = spend;
  if (spend > 0 && is_reduced(r, tx)) {
    // The part not spent is given back to the signed effect. With a factor of 0.7, a purchase of
    // 100 has effect -100 + (100 - 70) = -70 and counts 70 as spent.
    alternate_effect = effect + (spend - r.factor * spend);
    alternate_spend = r.factor * spend;
  }
  if (spend > 0) r.alternate_spent += alternate_spend;
  alternate.transactions.push_back({merchant, alternate_effect, category, true});
  alternate_change += alternate_effect;
}

}  // namespace

// Two passes: the first groups the window's transactions by day and sums their effects, which
// gives the opening balance, and the second walks every day up to today. Days without transactions
// get an entry too, so both timelines have the same dates. Days are appended, so `result` should
// arrive with empty timelines.
template <class Tx>
void replay_backward(const ForecastInputsOf<Tx>& inputs, const WhatIfScenario& scenario, year_month_day start,
                     const SimulatorContext& context, WhatIfResult& result, double& saved) {
  const sys_days first(start);
  const sys_days last(context.today);
  std::map<sys_days, std::vector<const Tx*>> window;
  double window_effect = 0;
  for (const Tx& tx : inputs.transactions) {
    const auto text = finance::tx_text(tx, "date");
    const auto date = text ? parse_ymd_date(*text) : std::nullopt;
    // Both ends of the window are included. A transaction without a readable date counts in
    // neither replay nor in the opening balance.
    if (!date || sys_days(*date) < first || sys_days(*date) > last) continue;
    window[sys_days(*date)].push_back(&tx);
    window_effect += effect_of(tx);
  }
  double current = 0;
  for (const AccountBalance& balance : inputs.balances) current += balance.second;

  Replay r{scenario, scenario.merchant ? analytics::normalize_merchant(*scenario.merchant) : std::string()};
  // The amount is a percentage: 20 keeps 0.8 of the spending, and no amount means a cut of 30%.
  r.factor = scenario.amount ? 1 - *scenario.amount / 100 : 0.7;
  // Undoes the window to find where it began: with 1000 now and a window effect of -200, both
  // replays start at 1200 and the actual one ends at 1000 again.
  r.actual_balance = current - window_effect;
  r.alternate_balance = r.actual_balance;

  const bool adds = scenario.scenario_type == ScenarioType::AddExpense && scenario.amount;
  const std::string frequency = scenario.frequency.value_or("monthly");
  for (sys_days day = first; day <= last; day += days(1)) {
    const std::string date = format_date(year_month_day(day)).value_or("");
    HistoricalDay actual{date, 0, {}};
    HistoricalDay alternate{date, 0, {}};
    double actual_change = 0;
    double alternate_change = 0;
    if (const auto found = window.find(day); found != window.end()) {
      for (const Tx* tx : found->second) replay_one(r, *tx, actual, alternate, actual_change, alternate_change);
    }
    // The first day takes the expense whatever is_due_from says of it, and no day takes it twice.
    if (adds && (day == first || is_due_from(start, frequency, year_month_day(day)))) {
      alternate.transactions.push_back({scenario.merchant.value_or("New Expense"), -*scenario.amount,
                                        scenario.category.value_or("Added"), true});
      alternate_change -= *scenario.amount;
      r.alternate_spent += *scenario.amount;
    }
    // The running balances stay unrounded and only the day's copies are rounded, so that rounding
    // errors do not add up over the window.
    r.actual_balance += actual_change;
    r.alternate_balance += alternate_change;
    actual.balance = round_cents(r.actual_balance);
    alternate.balance = round_cents(r.alternate_balance);
    result.actual_timeline.push_back(std::move(actual));
    result.alternate_timeline.push_back(std::move(alternate));
  }

  result.total_actual_spent = round_cents(r.actual_spent);
  result.total_alternate_spent = round_cents(r.alternate_spent);
  // Above zero when the scenario leaves more money. An added expense of 50 that falls due six
  // times gives -300.
  result.difference = round_cents(r.alternate_balance - r.actual_balance);
  result.months_in_window = months_for_days(static_cast<double>((last - first).count()));
  saved = r.saved;
}

// The template is defined in this source file, so both kinds of input must be instantiated here
// for callers elsewhere to link.
template void replay_backward(const ForecastInputs&, const WhatIfScenario&, year_month_day, const SimulatorContext&,
                              WhatIfResult&, double&);
template void replay_backward(const RecordForecastInputs&, const WhatIfScenario&, year_month_day,
                              const SimulatorContext&, WhatIfResult&, double&);

}  // namespace wexo::teller::simulator::what_if_detail
