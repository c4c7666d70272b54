// Commands of the cash-flow simulator: the forecast, one day of it, the
// purchase decision, what-if scenarios and the suggested scenarios.
#pragma once

#include "commands/teller/store_open.h"
#include "host/call.h"

namespace wexo::commands::teller {

// The forecast of "horizon_days" (optional; 90 when absent, 0 counts as 1,
// above 365 as 365) from the balances of "account_ids" (optional list).
Result<json> simulator_forecast(const host::Call& call);

// The forecast's day "date" ("YYYY-MM-DD", in the future).
Result<json> simulator_forecast_at(const host::Call& call);

// Whether a purchase of "amount" is affordable, on "date" (optional,
// default today), named "description" (optional), repeating at "recurring"
// (optional frequency label).
Result<json> simulator_decide(const host::Call& call);

// The what-if answer to "scenario" (a what-if scenario object or array).
Result<json> simulator_what_if(const host::Call& call);

// The suggested scenarios of the stored history.
Result<json> simulator_scenarios(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kSimulatorCommands[] = {
    {"simulator_forecast", {arg::opt_u32("horizon_days"), arg::opt_text_list("account_ids")},
     when_store_opens<simulator_forecast>},
    {"simulator_forecast_at", {arg::text("date")}, when_store_opens<simulator_forecast_at>},
    {"simulator_decide",
     {arg::number("amount"), arg::opt_text("date"), arg::opt_text("description"), arg::opt_text("recurring")},
     when_store_opens<simulator_decide>},
    {"simulator_what_if", {arg::value("scenario")}, when_store_opens<simulator_what_if>},
    {"simulator_scenarios", {}, when_store_opens<simulator_scenarios>},
};

}  // namespace wexo::commands::teller
