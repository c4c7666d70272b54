// The CSV export command: one report of the stored data as CSV text.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"ok": true, "csv_data", "row_count"} for "scope_json" (any JSON value),
// or the export's error text unchanged (exports::export_csv).
Result<json> transactions_export_csv(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kExportCommands[] = {
    {"transactions_export_csv", {arg::value("scope_json")}, transactions_export_csv},
};

}  // namespace wexo::commands::teller
