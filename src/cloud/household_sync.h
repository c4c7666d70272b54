// The household sync requests of the signed-in cloud client: "/api/v1/
// household/sync" on the cloud API server, pushed (POST) and pulled (GET)
// with the access token as bearer, one attempt within the client's shared
// 30-second limit, no refresh on 401. The caller holds CloudState. No text
// carries the token.
#pragma once

#include "cloud/client.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud {

// Sends `payload` and gives the server's JSON answer, or null when its body
// is empty or not JSON. Fails with kNotLoggedIn (nothing sent), the HTTP
// client's text, or "Household sync push failed (STATUS REASON): BODY" for
// a status outside 200 to 299.
Result<json> household_sync_push(CloudClient& client, const json& payload);

// The server's copy as JSON, or null when its body is empty or not JSON.
// Fails like household_sync_push, with "Household sync pull failed (...".
Result<json> household_sync_pull(CloudClient& client);

}  // namespace wexo::cloud
