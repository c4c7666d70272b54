// The chat assistant's command: a plain-language question about the stored
// transactions, answered with one Markdown report.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"answer": text} for "query" (see teller/chat/engine.h); rejects with
// "Query cannot be empty", "No transaction data available. Sync your bank
// accounts first." or the store's error. Runs as a task: it may wait for one
// model request.
Result<json> teller_chat(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kChatCommands[] = {
    {"teller_chat", {arg::text("query")}, teller_chat},
};

}  // namespace wexo::commands::teller
