/*
 * Passes each command the shared CloudState and MobileRelayState as the call holds them and
 * returns the cloud function's result unchanged. Neither state is locked here, so any locking is
 * left to the functions called.
 */
#include "commands/mobile.h"

#include "cloud/mobile_access.h"

namespace wexo::commands::mobile {

Result<json> mobile_access_get_status(const host::Call& call) {
  return wexo::cloud::mobile_access_get_status(call.state<CloudState>(), call.state<MobileRelayState>());
}

Result<json> mobile_access_set_enabled(const host::Call& call) {
  return wexo::cloud::mobile_access_set_enabled(call.state<CloudState>(), call.state<MobileRelayState>(),
                                                call.flag("enabled"));
}

Result<json> mobile_relay_diagnostics(const host::Call& call) {
  return wexo::cloud::mobile_relay_diagnostics(call.state<CloudState>(), call.state<MobileRelayState>());
}

}  // namespace wexo::commands::mobile
