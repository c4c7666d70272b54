// Reading the two simulator records that come from JSON: the what-if
// scenario that the page sends, and a running recurring charge from the
// recurring-charge detector's list. Pure; thread-safe.
#pragma once

#include <optional>

#include "common/json.h"
#include "common/result.h"
#include "teller/detectors/recurring.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator {

// The scenario of `value`: an object whose keys name fields (other keys are
// ignored), or an array of the nine fields in declared order. "direction"
// and "scenario_type" are required, each a variant name (exact case) or an
// object {"<Variant>": null}; "merchant", "category", "frequency" and
// "start_date" are text or null; "amount" and "investment_return_pct" any
// number or null; "horizon_days" a 32-bit unsigned integer or null. Fails
// with "unknown variant `x`, expected one of ...", "invalid type: ...,
// expected ...", "invalid value: ..., expected ...", "invalid length N,
// expected ..." or "missing field `x`". (A parsed JSON object holds each
// key once, so a field cannot be given twice.)
Result<WhatIfScenario> read_what_if_scenario(const json& value);

// The charge of one "recurring_charges" item, or none when it is not running
// ("is_active" false) or lacks a text "merchant" or "frequency". The amount
// is the "amount" text without its leading "$" signs (0 when absent or
// unreadable); "is_essential" defaults to false, "cancellable" to true; the
// display name is the profile's that `lookup` finds, else the merchant key.
std::optional<ParsedRecurringCharge> read_recurring_charge(const json& item, const analytics::ProfileLookup& lookup);

}  // namespace wexo::teller::simulator
