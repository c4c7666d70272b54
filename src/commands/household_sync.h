// The household sync commands of the page. Each takes CloudState from just
// before reading the access token until the server's answer has been read;
// the push builds its payload before, the pull merges after, so household
// commands are not held up by the request.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::household_sync {

// The server's answer to the pushed workspaces and members, or null.
Result<json> household_sync_push(const host::Call& call);
// {"ok": true, "merged_workspaces", "partial_errors" (when any)}.
Result<json> household_sync_pull(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"household_sync_push", {arg::state<CloudState>("state")}, household_sync_push},
    {"household_sync_pull", {arg::state<CloudState>("state")}, household_sync_pull},
};

}  // namespace wexo::commands::household_sync
