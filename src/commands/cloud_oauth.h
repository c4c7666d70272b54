// The commands of the browser sign-in.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::cloud_oauth {

// Starts the browser sign-in for the page's provider and answers
// {"status": "connecting"}; "cloud_oauth_complete" follows.
Result<json> cloud_oauth_start(const host::Call& call);

// Signs in with tokens that the page holds: {"account": profile, "status":
// "ok"}, or the verification's failure.
Result<json> cloud_oauth_login(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"cloud_oauth_start", {arg::injected("app"), arg::state<CloudState>("state"), arg::text("provider")},
     cloud_oauth_start},
    {"cloud_oauth_login",
     {arg::state<CloudState>("state"), arg::text("access_token"), arg::text("refresh_token")},
     cloud_oauth_login},
};

}  // namespace wexo::commands::cloud_oauth
