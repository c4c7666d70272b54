// The background task that the setup hook starts.
#pragma once

#include "host/app_handle.h"
#include "main/shared_state.h"

namespace wexo {

// Runs once at start: settles the sign-in state and tells the page with
// "auth_ready" ({}), whether or not a user is signed in.
void auth_bootstrap_task(const host::AppHandle& app, CloudState cloud, MobileRelayState relay);

}  // namespace wexo
