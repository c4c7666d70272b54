// The setup hook: run once on the main thread before any command is served.
#pragma once

#include "host/app_handle.h"

namespace wexo {

// Initialises the vault, registers CloudState and MobileRelayState, starts
// auth_bootstrap_task detached and emits "backend_ready" ({}). Never fails.
void setup(const host::AppHandle& app);

}  // namespace wexo
