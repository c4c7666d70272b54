// The cloud side of the community profile exchange: the two requests of
// the signed-in cloud client to the cloud API server. Callers hold
// CloudState (the client's HTTP client is not shared).
//
//   GET  /intel/pull?since=MARKER   -> {"profiles": [...]}
//   POST /intel/contribute          {"profiles": [...]}
#pragma once

#include <string>
#include <vector>

#include "cloud/client.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::merchant_intel {

// The failure of a push without a sign-in (with an em dash).
inline constexpr std::string_view kNoAuthToken = "No auth token \u2014 not logged in";

// The elements of the pull reply's "profiles" array; empty without a
// sign-in, on a failed request, a status outside 200 to 299, a body that is
// not JSON or holds no such array. Never fails. Logs "[Cloud] intel pull
// network error: TEXT" for a failed request and "[Cloud] pulled N community
// profiles" for every 2xx reply.
std::vector<json> pull_merchant_profiles(cloud::CloudClient& client, const std::string& since);

// Sends `profiles` as {"profiles": [...]}. Fails with kNoAuthToken (nothing
// sent), the transport's text, or "Intel contribute failed: STATUS REASON —
// BODY" for a status outside 200 to 299. Logs "[Cloud] pushed N merchant
// profiles" on success.
Status push_merchant_profiles(cloud::CloudClient& client, const std::vector<json>& profiles);

}  // namespace wexo::teller::merchant_intel
