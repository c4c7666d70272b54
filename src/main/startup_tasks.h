// The background tasks that the setup hook starts.
#pragma once

#include "cloud/shared_state.h"
#include "host/app_handle.h"

namespace wexo {

// Runs once at start: checks a restored sign-in against the cloud auth
// server (verify_persisted_session, under the CloudState lock) and tells the page with
// "auth_ready" ({}), whether or not a user is signed in; appends the relay
// diagnostic line to relay_debug.log; starts the mobile relay when mobile
// access is on and an access token is held (under MobileRelayState alone);
// then starts the schedule runner and the hourly bank sync.
void auth_bootstrap_task(const host::AppHandle& app, CloudState cloud, MobileRelayState relay);

}  // namespace wexo
