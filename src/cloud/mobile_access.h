// Mobile access: the user's switch that lets the phone app reach this
// desktop through the relay, and what the page is told about it.
//
// Each takes CloudState before MobileRelayState and lets them go in the
// reverse order. None fails: answers are JSON objects with sorted keys.
#pragma once

#include <string_view>

#include "cloud/shared_state.h"
#include "common/json.h"

namespace wexo::cloud {

// The text of {"ok": false} when mobile access is switched on signed out.
inline constexpr std::string_view kRelayNeedsSignIn = "Not logged in \u2014 relay requires cloud authentication.";

// {"authenticated", "enabled", "relay_running"}; an empty access token
// counts as held.
json mobile_access_get_status(const CloudState& cloud, const MobileRelayState& relay);

// Saves the flag first (also signed out), then starts the relay with a copy
// of the access token ({"enabled": true, "ok": true, "relay_running"}), or,
// without a token, {"enabled": true, "error": kRelayNeedsSignIn, "ok": false};
// switching off stops it ({"enabled": false, "ok": true, "relay_running"}).
json mobile_access_set_enabled(const CloudState& cloud, const MobileRelayState& relay, bool enabled);

// {"debug_log_lines" (the last 30 lines of "relay_debug.log" counted),
// "has_auth_token", "has_device_id", "mobile_enabled", "relay_running",
// "relay_token_file_exists"}.
json mobile_relay_diagnostics(const CloudState& cloud, const MobileRelayState& relay);

}  // namespace wexo::cloud
