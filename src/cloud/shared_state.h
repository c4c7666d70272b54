// The two application-managed states that commands receive.
//
// Both are shared handles to a lock held by one task at a time: every copy
// reaches the same value. They are registered by the setup hook before the
// first command runs. No code holds both locks at once.
#pragma once

#include "cloud/client.h"
#include "cloud/mobile_relay.h"
#include "host/async_lock.h"

namespace wexo {

// The one cloud client; cloud commands run one at a time under its lock.
using CloudState = host::SharedLock<cloud::CloudClient>;

// The slot of the mobile relay.
using MobileRelayState = host::SharedLock<cloud::MobileRelayHandle>;

}  // namespace wexo
