// The mobile-access commands of the page: the switch that lets the phone app
// reach this desktop through the relay, its status and its diagnostics. The
// work is in cloud/mobile_access.h.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::mobile {

// {"authenticated", "enabled", "relay_running"}. Never rejects.
Result<json> mobile_access_get_status(const host::Call& call);
// {"enabled", "ok", "relay_running"} or {"enabled", "error", "ok": false}. Never rejects.
Result<json> mobile_access_set_enabled(const host::Call& call);
// {"debug_log_lines", "has_auth_token", "has_device_id", "mobile_enabled",
// "relay_running", "relay_token_file_exists"}. Never rejects.
Result<json> mobile_relay_diagnostics(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"mobile_access_get_status", {arg::state<CloudState>("cloud"), arg::state<MobileRelayState>("relay")},
     mobile_access_get_status},
    {"mobile_access_set_enabled",
     {arg::state<CloudState>("cloud"), arg::state<MobileRelayState>("relay"), arg::flag("enabled")},
     mobile_access_set_enabled},
    {"mobile_relay_diagnostics", {arg::state<CloudState>("cloud"), arg::state<MobileRelayState>("relay")},
     mobile_relay_diagnostics},
};

}  // namespace wexo::commands::mobile
