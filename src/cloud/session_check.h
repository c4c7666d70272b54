// The start-up check of a restored session against the cloud auth server.
#pragma once

#include "cloud/client.h"

namespace wexo::cloud {

// Asks "/auth/me" (8 s) whether the restored access token still holds.
// Nothing is sent unless `logged_in` is set; `logged_in` without a token is
// just cleared. A reply of 2xx whose body is JSON replaces the profile and
// rewrites "auth.json"; no reply (offline) keeps the session as it is; any
// other status runs try_refresh_token once and, when that fails, ends the
// session (fields cleared, "auth.json" deleted). The caller holds CloudState
// throughout.
void verify_persisted_session(CloudClient& client);

// verify_persisted_session once per run: whichever comes first, the start-up
// task or a command that reports the session, checks it, and the other finds
// it settled. The caller holds CloudState.
void settle_restored_session(CloudClient& client);

}  // namespace wexo::cloud
