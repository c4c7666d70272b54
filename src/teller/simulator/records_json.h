// The JSON forms of the simulator's records, as the page reads them.
//
// Every record becomes a generic JSON object whose keys are its field names
// (written in sorted order); an absent optional field is null, a number
// that is not finite is null. Enumerations are their variant names; a
// decision verdict that carries fields is {"<Variant>": {fields}}. Pure;
// never fails.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/json.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator {

std::string_view name_of(SignalType type);
std::string_view name_of(ScenarioType type);
std::string_view name_of(WhatIfDirection direction);

// The variant whose name is exactly `name`, or none.
std::optional<ScenarioType> scenario_type_named(std::string_view name);
std::optional<WhatIfDirection> direction_named(std::string_view name);

// The accepted names, for the reader's error: "`A`, `B`, ...".
std::string scenario_type_names();
std::string direction_names();

// `value`, or null when it is not finite.
json number_or_null(double value);

json to_json(const RecurringEvent& event);
json to_json(const FinancialSignal& signal);
json to_json(const ForecastDay& day);
json to_json(std::span<const ForecastDay> days);
json to_json(const PressurePoint& point);
json to_json(const ForecastSummary& summary);
json to_json(const ModelMetadata& metadata);
json to_json(const ForecastResult& result);
json to_json(const DecisionVerdict& verdict);
json to_json(const DecisionResult& result);
json to_json(const WhatIfScenario& scenario);
json to_json(const SimpleTransaction& transaction);
json to_json(const HistoricalDay& day);
json to_json(const SuggestedCut& cut);
json to_json(const WhatIfResult& result);

// The compact text of to_json(result) as the host writes an answer (ill-formed
// UTF-8 replaced), byte for byte, written one list element at a time: the
// value of a long window's timelines would take several times its text.
std::string what_if_text(const WhatIfResult& result);

}  // namespace wexo::teller::simulator
