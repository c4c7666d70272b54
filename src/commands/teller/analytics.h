// Commands of the transaction analytics.
#pragma once

#include "commands/teller/store_open.h"
#include "host/call.h"

namespace wexo::commands::teller {

// Answers the cash-flow sankey payload of "period_key" (a month "YYYY-MM" or
// a year "YYYY") with the options "options_json" (any JSON value), from the
// sankey cache while the store is unchanged. Rejects only with the store's
// error when the store cannot be opened.
Result<json> cashflow_sankey_get(const host::Call& call);

// Answers {"insights": [...]}: up to eight findings about the newest month
// of spending. Rejects with the store's error when the store cannot be
// opened; an empty store, or a read that fails, gives no findings.
Result<json> teller_get_anomalies(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kAnalyticsCommands[] = {
    {"cashflow_sankey_get", {arg::text("period_key"), arg::value("options_json")}, when_store_opens<cashflow_sankey_get>},
    {"teller_get_anomalies", {}, when_store_opens<teller_get_anomalies>},
};

}  // namespace wexo::commands::teller
