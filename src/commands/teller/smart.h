// Commands of smart analysis and the money-saving insights.
#pragma once

#include "commands/teller/store_open.h"
#include "host/call.h"

namespace wexo::commands::teller {

// The smart analysis result (see teller/smart/analysis_run.h). Rejects with
// "No transactions found. Please connect a bank account first." on an empty
// store, or with the store's error when it cannot be opened.
Result<json> teller_smart_analyze(const host::Call& call);

// {"insights": [...]} (see teller/smart/insights.h). Rejects with the
// insights' own errors, or with the store's error when it cannot be opened.
Result<json> teller_get_insights(const host::Call& call);

inline constexpr host::CommandSpec kSmartCommands[] = {
    {"teller_smart_analyze", {}, when_store_opens<teller_smart_analyze>},
    {"teller_get_insights", {}, when_store_opens<teller_get_insights>},
};

}  // namespace wexo::commands::teller
