/*
 * Connects the stored history and live balances to the simulator's computations and turns their
 * outcomes into JSON. An entry point first rejects what it can judge from its arguments alone,
 * then loads, computes and converts, passing a load error on unchanged. The forecast, decision and
 * what-if calls load history with balances, while the scenario suggestions need the history alone.
 * Calls share no changing state, only a constant empty signal list.
 */
#include "teller/simulator/service.h"

#include <chrono>
#include <utility>

#include "common/calendar.h"
#include "teller/simulator/context.h"
#include "teller/simulator/decide.h"
#include "teller/simulator/forecast.h"
#include "teller/simulator/input.h"
#include "teller/simulator/readers.h"
#include "teller/simulator/records.h"
#include "teller/simulator/records_json.h"
#include "teller/simulator/scenarios.h"
#include "teller/simulator/what_if.h"

namespace wexo::teller::simulator {
namespace {

// No part of the system produces outside hints yet.
const std::vector<FinancialSignal> kNoSignals;

// The values are matched by position, so their order must follow RecordForecastInputs. Each caller
// keeps `input` in a local variable until its computation has returned.
RecordForecastInputs inputs_of(const SimulatorInput& input) {
  return {input.history.transactions, input.balances, kNoSignals, input.history.manual_income_tokens};
}

}  // namespace

Result<json> forecast_now(std::optional<std::uint32_t> horizon_days,
                          const std::optional<std::vector<std::string>>& account_ids) {
  // Out-of-range horizons are pulled to the nearest limit instead of refused: 0 becomes 1 and 1000
  // becomes the maximum.
  const std::uint32_t horizon = std::clamp<std::uint32_t>(horizon_days.value_or(kDefaultHorizonDays), 1,
                                                          kMaxHorizonDays);
  auto input = load_simulator_input(account_ids);
  if (!input) return std::move(input).take_error();
  const ForecastResult result = build_forecast(inputs_of(*input), horizon, live_context());
  if (result.timeline.empty()) return fail("Forecast produced no results \u2014 insufficient transaction history.");
  return to_json(result);
}

Result<json> forecast_at(std::string_view date) {
  const auto day = parse_ymd_date(date);
  if (!day) return fail("Invalid date: expected a valid date written YYYY-MM-DD");
  // Taken once and used for both the date check and the forecast, so the two agree on today even
  // if midnight passes during the load.
  const SimulatorContext context = live_context();
  const auto ahead = (std::chrono::sys_days(*day) - std::chrono::sys_days(context.today)).count();
  // Today gives 0 and a past date a negative count. Refusing both here also keeps the cast to
  // unsigned below valid.
  if (ahead < 1) return fail("Date must be in the future");
  auto input = load_simulator_input();
  if (!input) return std::move(input).take_error();
  // Capped before it is narrowed. The horizon ends on the requested day, so the answer is the
  // timeline's last entry; for a date beyond the cap, the returned `date` is that last day and not
  // the one asked for.
  const std::uint32_t horizon = static_cast<std::uint32_t>(std::min<std::int64_t>(ahead, kMaxHorizonDays));
  const ForecastResult result = build_forecast(inputs_of(*input), horizon, context);
  if (result.timeline.empty()) return fail("Could not generate forecast");
  const ForecastDay& last = result.timeline.back();
  json events = json::array();
  for (const RecurringEvent& event : last.recurring_events) events.push_back(to_json(event));
  return json{{"date", last.date},
              {"predicted_balance", number_or_null(last.predicted_balance)},
              {"upper_bound", number_or_null(last.upper_bound)},
              {"lower_bound", number_or_null(last.lower_bound)},
              {"events", std::move(events)},
              {"confidence", result.model_metadata.confidence_level}};
}

Result<json> decide_now(const DecisionQuery& query) {
  auto input = load_simulator_input();
  if (!input) return std::move(input).take_error();
  auto decision = run_decision(inputs_of(*input), query, live_context());
  if (!decision) return std::move(decision).take_error();
  return to_json(*decision);
}

Result<std::string> what_if_now(const json& scenario_json) { return what_if_now(scenario_json, live_context()); }

Result<std::string> what_if_now(const json& scenario_json, const SimulatorContext& context) {
  // Read before the load, so a malformed scenario costs no bank request.
  auto scenario = read_what_if_scenario(scenario_json);
  if (!scenario) return fail("Invalid scenario: " + scenario.error());
  // The input's records go before the answer is written.
  auto result = [&]() -> Result<WhatIfResult> {
    auto input = load_simulator_input();
    if (!input) return std::move(input).take_error();
    return run_what_if(inputs_of(*input), *scenario, context);
  }();
  if (!result) return std::move(result).take_error();
  return what_if_text(*result);
}

Result<json> scenarios_now() { return scenarios_now(live_context()); }

Result<json> scenarios_now(const SimulatorContext& context) {
  // Only the history is loaded, as the suggestions do not use balances.
  auto history = load_history();
  if (!history) return std::move(history).take_error();
  return suggest_scenarios(history->transactions, history->manual_income_tokens, context);
}

}  // namespace wexo::teller::simulator
