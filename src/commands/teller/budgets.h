// The budget month commands: read and plan a month, preview and apply a
// rollover between two months, close a month.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"ok": true, "data", "message"?} for "month".
Result<json> budget_month_get(const host::Call& call);

// Plans "month" from "categories_json" (a JSON array).
Result<json> budget_month_set(const host::Call& call);

// The rollover lines from "from_month" to "to_month", nothing written.
Result<json> budget_rollover_preview(const host::Call& call);

// Applies the rollover from "from_month" to "to_month".
Result<json> budget_rollover_apply(const host::Call& call);

// Closes "month" under "close_mode_json" ({"default_mode", "target_month"}).
Result<json> budget_month_close(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kBudgetCommands[] = {
    {"budget_month_get", {arg::text("month")}, budget_month_get},
    {"budget_month_set", {arg::text("month"), arg::value("categories_json")}, budget_month_set},
    {"budget_rollover_preview", {arg::text("from_month"), arg::text("to_month")}, budget_rollover_preview},
    {"budget_rollover_apply", {arg::text("from_month"), arg::text("to_month")}, budget_rollover_apply},
    {"budget_month_close", {arg::text("month"), arg::value("close_mode_json")}, budget_month_close},
};

}  // namespace wexo::commands::teller
