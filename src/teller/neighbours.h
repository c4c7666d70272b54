// Call sites of subsystems above the bank side: the vault push of the cloud
// backup (installed by the setup hook) and the notification check after a
// sync. Each is a hook that its subsystem installs at start; until then the
// call does nothing. Thread-safe.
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
// Evaluates the notification rules; answers {"notifications_sent": n, ...}.
using NotificationCheck = std::function<Result<json>(const host::Emit& emit)>;

void set_vault_push(VaultPush push);
void set_notification_check(NotificationCheck check);

// Locks the cloud state and runs the vault push, when one is installed.
void try_auto_push(const CloudState& cloud);

// Runs the notification check when one is installed; nullopt otherwise.
std::optional<Result<json>> check_and_notify(const host::Emit& emit);

}  // namespace wexo::teller::neighbours
