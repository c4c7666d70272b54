// Commands of the bank side and the transaction store.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// Deletes the automatic classifications (keeping those of transactions whose
// category the user chose) and answers {"deleted", "preserved_overrides"};
// rejects with the store's error text.
Result<json> teller_invalidate_auto_categories(const host::Call& call);

// Answers {"transactions": [...]} with the stored transactions that match
// the filter "filter_json" (a JSON value); rejects with the store's error.
Result<json> transaction_query_advanced(const host::Call& call);

// Answers the cash-flow sankey payload of "period_key" (a month "YYYY-MM" or
// a year "YYYY") with the options "options_json" (any JSON value), from the
// sankey cache while the store is unchanged. Never rejects.
Result<json> cashflow_sankey_get(const host::Call& call);

// Answers {"insights": [...]}: up to eight findings about the newest month
// of spending. Never rejects; an empty or unreadable store gives no findings.
Result<json> teller_get_anomalies(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"teller_invalidate_auto_categories", {}, teller_invalidate_auto_categories},
    {"transaction_query_advanced", {arg::value("filter_json")}, transaction_query_advanced},
    {"cashflow_sankey_get", {arg::text("period_key"), arg::value("options_json")}, cashflow_sankey_get},
    {"teller_get_anomalies", {}, teller_get_anomalies},
};

}  // namespace wexo::commands::teller
