// The forward what-if: the forecast on the history as it is beside the
// forecast on the history as the scenario changes it.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

#include "common/money.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"
#include "teller/simulator/records.h"
#include "teller/simulator/what_if_directions.h"

namespace wexo::teller::simulator::what_if_detail {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// A category has to cost more than this per month to be suggested; exactly 5 is left out.
constexpr double kMinCutMonthly = 5;
constexpr double kMaxCutPct = 50;
constexpr std::size_t kMaxCuts = 5;

// The monthly amount of one occurrence of a charge in a forecast day.
struct MonthlyFactor {
  std::string_view frequency;
  double factor;
};
constexpr std::array<MonthlyFactor, 4> kMonthlyFactors = {{
    {"weekly", 4.33}, {"biweekly", 2.17}, {"quarterly", 1.0 / 3}, {"annual", 1.0 / 12},
}};

// A frequency that the table lacks, "monthly" among them, returns the amount unchanged. A
// quarterly 30 becomes 10.
double monthly_of(const RecurringEvent& event) {
  for (const MonthlyFactor& f : kMonthlyFactors) {
    if (f.frequency == event.frequency) return event.amount * f.factor;
  }
  return event.amount;
}

// The history as a scenario leaves it. Values are copied, records point
// into the history; a record whose amount the scenario changes points at a
// copy of its transaction, kept here.
template <class Tx>
struct ChangedHistory {
  std::vector<Tx> transactions;
  // Growing a vector could move its elements and leave the records' pointers dangling, while a
  // deque keeps them in place. Moving the whole struct keeps them valid too, but a copy of it
  // would still point into the one it was copied from.
  std::deque<CachedTransaction> changed_copies;  // stable addresses for the records
};

// The amount is stored as text, a form that value_amount reads as a decimal number.
void add_with_amount(ChangedHistory<json>& out, const json& tx, std::string amount) {
  json& copy = out.transactions.emplace_back(tx);
  copy["amount"] = std::move(amount);
}

// The copy goes into changed_copies before its address is taken, so the caller's history is never
// altered. The account is shared with the original record.
void add_with_amount(ChangedHistory<finance::TxRecord>& out, const finance::TxRecord& tx, std::string amount) {
  CachedTransaction& copy = out.changed_copies.emplace_back(*tx.tx);
  copy.amount = std::move(amount);
  out.transactions.push_back({&copy, tx.account});
}

// A JSON history may hold an element that is no object, which with_reduced_spending then passes on
// as it is. A record always stands for a transaction.
bool is_object(const json& tx) { return tx.is_object(); }
bool is_object(const finance::TxRecord&) { return true; }

// Both sides are compared as normalised keys, so spellings that normalise alike are dropped
// together. The direction of the money is not looked at: income under the same key goes as well.
template <class Tx>
ChangedHistory<Tx> without_merchant(const std::vector<Tx>& txs, const std::string& merchant) {
  const std::string key = analytics::normalize_merchant(merchant);
  analytics::MerchantKeyMemo keys;
  ChangedHistory<Tx> kept;
  for (const Tx& tx : txs) {
    if (keys.key_of(finance::tx_text_or_empty(tx, "description")) != key) kept.transactions.push_back(tx);
  }
  return kept;
}

// Transactions whose category is not text count as "Uncategorized", so cancelling that category
// drops them too.
template <class Tx>
ChangedHistory<Tx> without_category(const std::vector<Tx>& txs, const std::string& category) {
  ChangedHistory<Tx> kept;
  for (const Tx& tx : txs) {
    if (category_or_uncategorized(tx) != category) kept.transactions.push_back(tx);
  }
  return kept;
}

template <class Tx>
ChangedHistory<Tx> with_reduced_spending(const std::vector<Tx>& txs, const WhatIfScenario& s) {
  // The share taken away, where the backward replay holds the share kept (0.7 by default). The two
  // defaults must change together, or the directions would answer the same scenario differently.
  const double p = s.amount ? *s.amount / 100 : 0.3;
  ChangedHistory<Tx> changed;
  changed.transactions.reserve(txs.size());
  for (const Tx& tx : txs) {
    const auto spend = is_object(tx) ? finance::spending_amount(tx) : std::nullopt;
    // Whatever is not spending, or lies outside the chosen category, is passed on unchanged and in
    // its place, so the history keeps its length and order.
    if (!spend || (s.category && category_or_uncategorized(tx) != *s.category)) {
      changed.transactions.push_back(tx);
      continue;
    }
    // The spending amount does not carry the sign of the stored amount, so the sign is put back.
    // At 30%, "-100" becomes "-70.00" and a credit charge of "100" becomes "70.00".
    const bool negative = finance::tx_amount(tx).value_or(0) < 0;
    const double reduced = *spend * (1 - p);
    add_with_amount(changed, tx, format_fixed(negative ? -reduced : reduced, 2));
  }
  return changed;
}

template <class Tx>
ChangedHistory<Tx> with_changed_income(const std::vector<Tx>& txs, const WhatIfScenario& s) {
  // A signed percentage: 10 turns an income of 2000 into "2200.00", and -50 turns it into
  // "1000.00".
  const double p = s.amount.value_or(0) / 100;
  const std::string key = s.merchant ? analytics::normalize_merchant(*s.merchant) : std::string();
  analytics::MerchantKeyMemo keys;
  ChangedHistory<Tx> changed;
  changed.transactions.reserve(txs.size());
  for (const Tx& tx : txs) {
    const auto income = finance::income_amount_with_overrides(tx, {});
    // Without a merchant every income transaction is changed; with one, only those whose
    // description has the same normalised key.
    if (!income || (s.merchant && keys.key_of(finance::tx_text_or_empty(tx, "description")) != key)) {
      changed.transactions.push_back(tx);
      continue;
    }
    add_with_amount(changed, tx, format_fixed(*income * (1 + p), 2));
  }
  return changed;
}

// Cuts in the cancellable charges' categories that would cover the monthly
// shortfall of the modified forecast, at most half of each category.
std::vector<SuggestedCut> suggested_cuts(const std::vector<ForecastDay>& baseline,
                                         const std::vector<ForecastDay>& modified) {
  // Starting from 0 means that a forecast which never drops below zero has no shortfall.
  double lowest = 0;
  for (const ForecastDay& day : modified) lowest = std::min(lowest, day.predicted_balance);
  // At least one month, so that an empty timeline does not lead to a division by zero.
  const double months = std::max<double>(months_for_days(static_cast<double>(modified.size())), 1);
  // The deepest point is spread over the window: a low of -600 in a 90-day forecast is 200 for
  // each of 3 months.
  const double shortfall = std::abs(lowest) / months;

  std::map<std::string, double> per_category;
  // The baseline is read rather than the modified forecast, so the expense being added is never
  // itself offered as a cut.
  for (const ForecastDay& day : baseline) {
    for (const RecurringEvent& event : day.recurring_events) {
      if (!event.is_income && event.cancellable) per_category[event.category] += monthly_of(event);
    }
  }
  std::vector<SuggestedCut> cuts;
  for (const auto& [category, total] : per_category) {
    const double monthly = total / months;
    if (!(monthly > kMinCutMonthly)) continue;
    // Each category is measured against the whole shortfall, not against what other cuts leave of
    // it. For a shortfall of 200, a category of 800 a month gets 25%, a cut of 200; one of 250
    // would need 80%, is held at 50% and gets a cut of 125.
    const double pct = std::min(shortfall / monthly * 100, kMaxCutPct);
    SuggestedCut cut;
    cut.category = category;
    cut.cut_amount = round_cents(monthly * pct / 100);
    cut.cut_pct = round_cents(pct);
    cut.current_monthly = round_cents(monthly);
    cut.suggested_monthly = round_cents(monthly - cut.cut_amount);
    cuts.push_back(std::move(cut));
  }
  // The largest cuts come first, and equal ones keep the map's alphabetical order. Sorting has to
  // precede the resize, which would otherwise drop categories by name.
  std::stable_sort(cuts.begin(), cuts.end(),
                   [](const SuggestedCut& a, const SuggestedCut& b) { return a.cut_amount > b.cut_amount; });
  if (cuts.size() > kMaxCuts) cuts.resize(kMaxCuts);
  return cuts;
}

}  // namespace

// Both forecasts share the horizon, balances, signals and context, so that they differ only by the
// changed history or the injected event. The merchant, category or amount that a scenario type
// needs is read without a check, so the caller must have refused scenarios that lack it.
template <class Tx>
Status project_forward(const ForecastInputsOf<Tx>& inputs, const WhatIfScenario& s, const SimulatorContext& context,
                       WhatIfResult& result) {
  const std::uint32_t horizon = s.horizon_days.value_or(kDefaultHorizonDays);
  const ForecastResult baseline = build_forecast(inputs, horizon, context);

  // Has to live until the modified forecast is built, because changed records point into its
  // copies.
  ChangedHistory<Tx> changed;
  std::vector<InjectedEvent> events;
  switch (s.scenario_type) {
    case ScenarioType::CancelSubscription:
    case ScenarioType::InvestInstead:
      changed = without_merchant(inputs.transactions, *s.merchant);
      break;
    case ScenarioType::CancelCategory:
      changed = without_category(inputs.transactions, *s.category);
      break;
    case ScenarioType::AddExpense:
      // The expense starts on the first forecast day and repeats at its
      // frequency, so that the forecast counts it whatever the detectors
      // would make of a few made-up transactions.
      changed.transactions = inputs.transactions;
      events.push_back({s.merchant.value_or("New Expense"), s.frequency.value_or("monthly"), *s.amount,
                        year_month_day(sys_days(context.today) + days(1))});
      break;
    case ScenarioType::ReduceSpending:
      changed = with_reduced_spending(inputs.transactions, s);
      break;
    case ScenarioType::IncomeChange:
      changed = with_changed_income(inputs.transactions, s);
      break;
    case ScenarioType::SwitchToAnnual:
      // `result` has not been written to at this point, so a refusal leaves it as it came.
      return fail("SwitchToAnnual cannot be simulated: no annual price is known for the charges");
  }
  const ForecastInputsOf<Tx> modified_inputs{changed.transactions, inputs.balances, inputs.signals,
                                             inputs.manual_income_tokens};
  const ForecastResult modified = build_forecast_with_events(modified_inputs, horizon, events, context);

  // The timeline is searched in order and only the first day below zero is kept; a balance of
  // exactly 0 does not count.
  for (const ForecastDay& day : modified.timeline) {
    if (day.predicted_balance < 0) {
      result.goes_negative = day.date;
      break;
    }
  }
  if (s.scenario_type == ScenarioType::AddExpense && result.goes_negative) {
    result.suggested_cuts = suggested_cuts(baseline.timeline, modified.timeline);
  }
  result.total_actual_spent = round_cents(baseline.summary.total_predicted_spending);
  result.total_alternate_spent = round_cents(modified.summary.total_predicted_spending);
  // Calling back() on an empty timeline would be undefined, so the difference then keeps the value
  // it came with.
  if (!baseline.timeline.empty() && !modified.timeline.empty()) {
    // Compares the balances on the last forecast day, so a positive figure means that the scenario
    // leaves more money by then.
    result.difference =
        round_cents(modified.timeline.back().predicted_balance - baseline.timeline.back().predicted_balance);
  }
  // The window is the forecast's own length, at most 365 days.
  result.months_in_window = months_for_days(static_cast<double>(std::min(horizon, kMaxHorizonDays)));
  result.baseline_forecast = baseline.timeline;
  result.modified_forecast = modified.timeline;
  return {};
}

// Instantiated for JSON values and for records, since the template's body is visible only in this
// source file.
template Status project_forward(const ForecastInputs&, const WhatIfScenario&, const SimulatorContext&,
                               WhatIfResult&);
template Status project_forward(const RecordForecastInputs&, const WhatIfScenario&, const SimulatorContext&,
                               WhatIfResult&);

}  // namespace wexo::teller::simulator::what_if_detail
