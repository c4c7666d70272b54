// The purchase decision: whether one purchase, once or repeating, is
// affordable, judged by the 90-day forecast without and with it.
//
// Pure functions of their arguments; thread-safe.
#pragma once

#include <string_view>

#include "common/result.h"
#include "teller/simulator/context.h"
#include "teller/simulator/forecast.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator {

// A purchase as a forecast event. Fails with "Invalid date '<text>':
// <reason>" when `date` is not a valid "YYYY-MM-DD" date.
Result<InjectedEvent> one_time_event(std::string_view date, std::string_view description, double amount);
Result<InjectedEvent> recurring_event(std::string_view date, std::string_view description,
                                      std::string_view frequency, double amount);

// The decision on `query` (date default today, description default
// "Purchase"). The verdict by the lowest balance L of the forecast with the
// purchase: below 0 CantAfford, below 100 Risky, below 500 Tight, else
// Comfortable; a better day is sought in the forecast without it for all
// but Comfortable. A purchase dated today or earlier is paid on the
// forecast's first day (a repeating one then recurs from its own date), so
// that it always counts. Fails with the event's date error. Values and
// records of the same history give the same decision.
Result<DecisionResult> run_decision(const ForecastInputs& inputs, const DecisionQuery& query,
                                    const SimulatorContext& context);
Result<DecisionResult> run_decision(const RecordForecastInputs& inputs, const DecisionQuery& query,
                                    const SimulatorContext& context);

}  // namespace wexo::teller::simulator
