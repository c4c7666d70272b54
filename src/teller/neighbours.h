// Call sites of subsystems that are not part of the program yet: the vault
// push of the cloud backup. It is a hook that its subsystem installs at
// start; until then the call does nothing. Thread-safe.
#pragma once

#include <functional>

#include "cloud/client.h"
#include "cloud/shared_state.h"
#include "common/json.h"
#include "common/result.h"
#include "host/emit.h"

namespace wexo::teller::neighbours {

// Offers the changed bank credentials to the cloud backup; the caller holds
// the cloud state's lock. Reports nothing: its failures are its own to log.
using VaultPush = std::function<void(cloud::CloudClient&)>;

void set_vault_push(VaultPush push);

// Locks the cloud state and runs the vault push, when one is installed.
void try_auto_push(const CloudState& cloud);

}  // namespace wexo::teller::neighbours
