// Exchanging the stored refresh token for a new session.
#pragma once

#include "cloud/client.h"

namespace wexo::cloud {

// Sends the refresh token to the auth server's "/auth/refresh" (8 s), takes
// the new access token ("access_token", else "token", which must be a text)
// and, when not empty, the new refresh token, then reads the profile again
// from "/auth/me" with the new token (5 s). True when both requests
// succeeded: the profile is replaced when its reply was JSON, `logged_in` is
// set and "auth.json" written. False for any failure; it never clears the
// session, but a failure of the profile request leaves the new tokens in
// memory, unsaved. The caller holds CloudState throughout. Logs "[Cloud]"
// lines that never carry a token or a reply body.
bool try_refresh_token(CloudClient& client);

}  // namespace wexo::cloud
