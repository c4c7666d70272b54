// Signing in with tokens that a browser sign-in produced: the access token
// is checked with the auth server's profile request before anything is kept.
#pragma once

#include <string>

#include "cloud/client.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud {

// GETs "/auth/me" with `access_token` as the bearer. On a 2xx profile it
// runs the per-user data guard with the profile, then stores both tokens and
// the profile in `client`, marks it signed in and saves "auth.json" (a
// failed save is only logged), and answers {"account": profile, "status":
// "ok"}. Fails, storing nothing and leaving the data guard unrun, with the
// reply's "detail" text, "HTTP <status> <reason>", the transport's message
// or "invalid profile in reply: ...". The caller holds CloudState.
Result<json> oauth_login(CloudClient& client, const std::string& access_token, const std::string& refresh_token);

}  // namespace wexo::cloud
