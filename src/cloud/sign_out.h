// Ending the session on this desktop.
#pragma once

#include "cloud/shared_state.h"

namespace wexo::cloud {

// Takes MobileRelayState alone and, when a relay task runs, stops it (the
// slot is left empty, "[Cloud] Stopped mobile relay on logout" logged); then
// takes CloudState and ends the session (CloudClient::clear_session). The
// cloud is not told. Mobile access, the relay settings, the pending browser
// sign-in state, the user marker and all local data stay. Never fails.
void sign_out(const CloudState& cloud, const MobileRelayState& relay);

}  // namespace wexo::cloud
