/*
 * Answers a what-if scenario by replaying past transactions without it or projecting it forward,
 * then deriving the figures common to both. what_if_of sets the order: refuse unusable scenarios,
 * run the chosen direction, work out the monthly and yearly impact, add the investment value, and
 * write the insight sentence last because it reads the finished figures. The direction code hands
 * its outcome back through the shared result. The what_if_detail helpers stand outside the unnamed
 * namespace, so other source files can call them.
 */
#include "teller/simulator/what_if.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/calendar.h"
#include "common/money.h"
#include "teller/finance/tx_value.h"
#include "teller/simulator/what_if_directions.h"

namespace wexo::teller::simulator {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int kDefaultBackwardDays = 180;

// The refusal of a scenario that, as given, would change nothing; none when
// it changes something.
std::optional<std::string> refusal(const WhatIfScenario& s) {
  // There is no default label, so a newly added type is accepted without any check until it gets a
  // case here.
  switch (s.scenario_type) {
    case ScenarioType::CancelSubscription:
      if (!s.merchant) return "CancelSubscription requires a merchant";
      break;
    case ScenarioType::InvestInstead:
      if (!s.merchant) return "InvestInstead requires a merchant";
      break;
    case ScenarioType::CancelCategory:
      if (!s.category) return "CancelCategory requires a category";
      break;
    case ScenarioType::AddExpense:
      if (!s.amount) return "AddExpense requires an amount";
      break;
    case ScenarioType::IncomeChange:
      // Tested before the amount, so a backward income change is told about its direction even
      // when the amount is missing too.
      if (s.direction == WhatIfDirection::Backward) return "IncomeChange can only be projected forward";
      if (!s.amount) return "IncomeChange requires an amount";
      break;
    case ScenarioType::SwitchToAnnual:
      // Refused in both directions, so neither the replay nor the projection is reached with this
      // type.
      return "SwitchToAnnual cannot be simulated: no annual price is known for the charges";
    // Passes without an amount; scenario_verb then words it as a 30% reduction.
    case ScenarioType::ReduceSpending:
      break;
  }
  return std::nullopt;
}

// The first day of the backward window: `start_date` when given, else 180
// days ago, and never before the earliest dated transaction (a window
// longer than the history would spread the same difference over months
// that the history does not cover). A start date that was given but does
// not read is an error, not the default window.
template <class Tx>
Result<year_month_day> backward_start(const ForecastInputsOf<Tx>& inputs, const WhatIfScenario& s,
                                      year_month_day today) {
  const auto given = s.start_date ? parse_ymd_date(*s.start_date) : std::nullopt;
  if (s.start_date && !given) {
    return fail("Invalid start_date '" + *s.start_date + "': expected a valid date written YYYY-MM-DD");
  }
  sys_days start = given ? sys_days(*given) : sys_days(today) - days(kDefaultBackwardDays);
  std::optional<sys_days> earliest;
  for (const Tx& tx : inputs.transactions) {
    const auto text = finance::tx_text(tx, "date");
    // Transactions whose date is missing or unreadable are ignored when looking for the earliest
    // one.
    const auto date = text ? parse_ymd_date(*text) : std::nullopt;
    if (date && (!earliest || sys_days(*date) < *earliest)) earliest = sys_days(*date);
  }
  // Moves the start later, never earlier: with today June 30, 2025 the default start is January 1,
  // and a history beginning March 1 shortens the window to March 1. An earliest date of today or
  // later is ignored, because adopting it would make the caller refuse the start as not being in
  // the past.
  if (earliest && *earliest > start && *earliest < sys_days(today)) start = *earliest;
  return year_month_day(start);
}

// Reads the difference, monthly impact and month count, so these must be set beforehand. The
// merchant is named in preference to the category when a scenario has both.
std::string insight_for(const WhatIfResult& r) {
  const WhatIfScenario& s = r.scenario;
  const std::string target = s.merchant ? *s.merchant : s.category ? *s.category : "that";
  const std::string subject = scenario_verb(s) + " " + target;
  const double d = r.difference;
  // The sign is dropped because the wording says whether money is saved or spent.
  const double m = std::abs(r.monthly_impact);
  if (r.direction == WhatIfDirection::Backward) {
    if (d > 0) {
      return "If you had " + subject + " months ago, you'd have $" + format_whole(d) + " more today (~$" +
             format_whole(m) + "/mo).";
    }
    return subject + " would have cost you $" + format_whole(std::abs(d)) + " more over this period (~$" +
           format_whole(m) + "/mo).";
  }
  const std::string months = std::to_string(r.months_in_window);
  if (d > 0)
    return subject + " would save you ~$" + format_whole(m) + "/mo ($" + format_whole(d) + " over " + months +
           " months).";
  return subject + " would cost ~$" + format_whole(m) + "/mo ($" + format_whole(std::abs(d)) + " over " + months +
         " months).";
}

}  // namespace

namespace what_if_detail {

// Falls back to a plain numeric `amount` when finance::tx_amount gives none. A value that is not
// finite becomes 0, so it cannot spoil a sum.
double value_amount(const json& tx) {
  if (const auto amount = finance::tx_amount(tx)) return *amount;
  if (const auto number = find_number(tx, "amount"); number && std::isfinite(*number)) return *number;
  return 0;
}

double value_amount(const finance::TxRecord& tx) { return finance::tx_amount(tx).value_or(0); }

std::string category_or_uncategorized(const json& tx) {
  const auto category = finance::tx_text(tx, "category");
  return category ? std::string(*category) : std::string("Uncategorized");
}

std::string category_or_uncategorized(const finance::TxRecord& tx) {
  return std::string(finance::tx_text_or_empty(tx, "category"));
}

// The value of equal deposits made at the end of each month with monthly compounding. `return_pct`
// is a yearly percentage, 10 when absent: 12 gives a rate of 0.01, so 100 a month for 2 months
// yields 100 * (1.0201 - 1) / 0.01 = 201.
double invested_value(double monthly, std::uint32_t months, const std::optional<double>& return_pct) {
  const double rate = return_pct ? *return_pct / 100 / 12 : 0.1 / 12;
  const double n = static_cast<double>(months);
  // The formula divides by the rate, so a rate of zero takes the plain sum below, as does a
  // negative one.
  if (rate > 0) return monthly * (std::pow(1 + rate, n) - 1) / rate;
  return monthly * n;
}

std::uint32_t months_for_days(double days) { return ceil_to_u32(days / 30); }

}  // namespace what_if_detail

// Each phrase must read correctly with a target placed right after it, since insight_for joins the
// two with a space.
std::string scenario_verb(const WhatIfScenario& s) {
  switch (s.scenario_type) {
    case ScenarioType::CancelSubscription:
      return "Cancelling";
    case ScenarioType::CancelCategory:
      return "Cutting";
    case ScenarioType::AddExpense:
      return "Adding";
    case ScenarioType::InvestInstead:
      return "Investing instead of";
    case ScenarioType::ReduceSpending:
      return "Reducing spending by " + format_whole(s.amount.value_or(30)) + "% on";
    case ScenarioType::IncomeChange:
      return "Changing income by " + format_whole(s.amount.value_or(0)) + "% for";
    case ScenarioType::SwitchToAnnual:
      break;
  }
  return "Switching to annual for";
}

namespace {

template <class Tx>
Result<WhatIfResult> what_if_of(const ForecastInputsOf<Tx>& inputs, const WhatIfScenario& scenario,
                                const SimulatorContext& context) {
  if (auto refused = refusal(scenario)) return fail(std::move(*refused));
  WhatIfResult result;
  result.scenario = scenario;
  result.direction = scenario.direction;
  // Filled by the backward replay alone and read only for a backward InvestInstead.
  double saved = 0;
  if (scenario.direction == WhatIfDirection::Backward) {
    const Result<year_month_day> start = backward_start(inputs, scenario, context.today);
    if (!start) return fail(start.error());
    // A start of today is refused as well, since the window would hold no past day.
    if (sys_days(*start) >= sys_days(context.today)) return fail("Backward replay start_date must be in the past");
    what_if_detail::replay_backward(inputs, scenario, *start, context, result, saved);
  } else {
    if (Status projected = what_if_detail::project_forward(inputs, scenario, context, result); !projected) {
      return std::move(projected).take_error();
    }
  }
  // A window of zero months gives a zero impact instead of a division by zero.
  result.monthly_impact =
      result.months_in_window == 0 ? 0 : round_cents(result.difference / static_cast<double>(result.months_in_window));
  // Built from the rounded monthly figure, so the two shown values agree with each other: a
  // difference of 100 over 3 months gives 33.33 a month and 399.96 a year, not 400.
  result.annualized_impact = round_cents(result.monthly_impact * 12);
  if (scenario.scenario_type == ScenarioType::InvestInstead) {
    const bool backward = scenario.direction == WhatIfDirection::Backward;
    // Backward invests what the scenario kept out of the spending, spread
    // over at least one month; forward invests the monthly difference.
    const std::uint32_t months = backward ? std::max<std::uint32_t>(result.months_in_window, 1) : result.months_in_window;
    const double monthly = backward ? saved / static_cast<double>(months) : std::abs(result.monthly_impact);
    result.investment_value = round_cents(what_if_detail::invested_value(monthly, months, scenario.investment_return_pct));
  }
  result.insight = insight_for(result);
  return result;
}

}  // namespace

// Plain overloads over the template let its body stay in this source file while callers use either
// kind of input.
Result<WhatIfResult> run_what_if(const ForecastInputs& inputs, const WhatIfScenario& scenario,
                                 const SimulatorContext& context) {
  return what_if_of(inputs, scenario, context);
}

Result<WhatIfResult> run_what_if(const RecordForecastInputs& inputs, const WhatIfScenario& scenario,
                                 const SimulatorContext& context) {
  return what_if_of(inputs, scenario, context);
}

}  // namespace wexo::teller::simulator
