// What-if scenarios: how the money would differ under one change, either
// replayed over the past (Backward: the stored transactions of a window
// that ends today, replayed as they happened and under the change) or
// projected over the future (Forward: the forecast on the history as it is
// and as the change leaves it), with the difference per month and per
// year, an investment value and one summary sentence.
//
// Pure functions of their arguments; thread-safe.
#pragma once

#include <string>

#include "common/result.h"
#include "teller/simulator/context.h"
#include "teller/simulator/forecast.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator {

// The answer to `scenario`. A scenario that would change nothing is refused
// with a clear error rather than answered with a result that claims an
// effect: "CancelSubscription requires a merchant", "InvestInstead requires
// a merchant", "CancelCategory requires a category", "AddExpense requires
// an amount", "IncomeChange requires an amount", "IncomeChange can only be
// projected forward" and "SwitchToAnnual cannot be simulated: no annual
// price is known for the charges". Backward also fails with "Backward
// replay start_date must be in the past"; its window (from `start_date`,
// else 180 days ago) begins no earlier than the earliest dated transaction.
// The same inputs as values or as records give the same answer.
Result<WhatIfResult> run_what_if(const ForecastInputs& inputs, const WhatIfScenario& scenario,
                                 const SimulatorContext& context);
Result<WhatIfResult> run_what_if(const RecordForecastInputs& inputs, const WhatIfScenario& scenario,
                                 const SimulatorContext& context);

// The verb phrase that opens the insight ("Cancelling", "Reducing spending
// by 30% on", ...).
std::string scenario_verb(const WhatIfScenario& scenario);

}  // namespace wexo::teller::simulator
