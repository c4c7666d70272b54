// The simulator's entry points for the commands: each loads its input (the
// stored history, the live balances), runs one computation at the local
// date and time with the process-wide merchant profiles, and answers the
// page's JSON form. Nothing is stored.
//
// Thread-safe; the store is read one call at a time and no lock is held
// across the bank requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/simulator/context.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator {

// The forecast of `horizon_days` (90 when absent; 1 to 365) over every
// stored transaction, starting from the balances of `account_ids` (every
// account when absent). Fails with "No cached transactions. Connect a bank
// account first." before any bank request, then with the balance fetch's
// own text.
Result<json> forecast_now(std::optional<std::uint32_t> horizon_days,
                          const std::optional<std::vector<std::string>>& account_ids);

// The forecast's day `date` (the 365th day for a later date):
// {"confidence", "date", "events", "lower_bound", "predicted_balance",
// "upper_bound"}. Fails with "Invalid date: <reason>", "Date must be in the
// future", or as forecast_now.
Result<json> forecast_at(std::string_view date);

// The decision on one purchase (run_decision). Fails as forecast_now, then
// with "Invalid date '<text>': <reason>".
Result<json> decide_now(const DecisionQuery& query);

// The what-if answer to `scenario` (a WhatIfScenario's JSON form) as its
// compact JSON text (what_if_text). Fails with "Invalid scenario: <reason>"
// before anything is loaded, as forecast_now, or with run_what_if's errors.
Result<std::string> what_if_now(const json& scenario);
// The same at `context`'s date and with its profiles.
Result<std::string> what_if_now(const json& scenario, const SimulatorContext& context);

// The suggested scenarios of the stored history (no bank request). Fails
// with "No cached transactions. Connect a bank account first."
Result<json> scenarios_now();
// The same at `context`'s date and with its profiles.
Result<json> scenarios_now(const SimulatorContext& context);

}  // namespace wexo::teller::simulator
