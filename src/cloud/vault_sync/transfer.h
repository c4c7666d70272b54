// The cloud's one backup slot of the signed-in account: "/vault/sync" on
// the cloud API server, read (GET), replaced (PUT) and emptied (DELETE)
// with the access token as bearer and a 15-second limit for the whole
// exchange. The caller holds CloudState. No text carries the token.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "cloud/client.h"
#include "cloud/vault_sync/bundle.h"
#include "common/result.h"

namespace wexo::cloud::vault_sync {

inline constexpr std::chrono::milliseconds kVaultSyncTimeout = std::chrono::seconds(15);

inline constexpr std::string_view kNoAuthToken = "No auth token \u2014 not logged in";
// The answer whenever the server shows that it has no "/vault/sync" route.
inline constexpr std::string_view kEndpointMissing =
    "vault_sync endpoint missing on server \u2014 the Wexo cloud is out of date. Device pairing is temporarily "
    "unavailable. (HTTP 404 at /vault/sync)";

// The stored bundle, or nothing when the account has none (a 404 that says
// "No vault bundle", or any other 404 that is not a missing route, with a
// warning). Fails with kNoAuthToken, the HTTP client's text, the bundle
// reader's text, kEndpointMissing, or "Vault sync fetch failed: STATUS —
// BODY".
Result<std::optional<EncryptedVaultBundle>> download_vault_bundle(CloudClient& client);

// Replaces the stored bundle. Fails with kNoAuthToken, the HTTP client's
// text, kEndpointMissing, or "Vault sync push failed: STATUS — BODY".
Status upload_vault_bundle(CloudClient& client, const EncryptedVaultBundle& bundle);

// Empties the slot. Fails with kNoAuthToken, the HTTP client's text, or
// "Vault sync delete failed: STATUS — BODY" (a 404 included).
Status delete_vault_bundle(CloudClient& client);

}  // namespace wexo::cloud::vault_sync
