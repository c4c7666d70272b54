// The setup hook: run once on the main thread before any command is served.
#pragma once

#include "cloud/shared_state.h"
#include "common/result.h"
#include "host/app_handle.h"

namespace wexo {

// The application-managed states that commands receive.
struct SharedState {
  CloudState cloud;         // the cloud session, signed out until restored
  MobileRelayState relay;   // the relay slot, with no relay running
};

// Registers CloudState and MobileRelayState with the application and checks
// that every state the command table declares is registered. Fails with the
// first command whose state is missing.
Result<SharedState> register_shared_state(const host::AppHandle& app);

// Claims this run's staging folder (removing those of runs that were
// killed), initialises the vault, starts opening the store on the blocking
// pool (logging an error when it cannot be opened; every store operation
// waits for that opening and fails with its error), registers the shared
// state, starts auth_bootstrap_task detached and emits "backend_ready" ({}).
// Fails only when the command table needs a state that is not registered.
Status setup(const host::AppHandle& app);

}  // namespace wexo
