// A call site of a subsystem above the bank side: the vault push of the
// cloud backup, a hook that the setup hook installs at start; until then the
// call does nothing. Thread-safe.
#pragma once

#include <functional>

#include "cloud/client.h"
#include "cloud/shared_state.h"

namespace wexo::teller::neighbours {

// Offers the changed bank credentials to the cloud backup; the caller holds
// the cloud state's lock. Reports nothing: its failures are its own to log.
using VaultPush = std::function<void(cloud::CloudClient&)>;

void set_vault_push(VaultPush push);

// Locks the cloud state and runs the vault push, when one is installed.
void try_auto_push(const CloudState& cloud);

}  // namespace wexo::teller::neighbours
