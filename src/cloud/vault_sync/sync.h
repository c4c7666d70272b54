// The backup operations: push the local bank credentials to the cloud's
// slot under the vault key, restore them from it with a typed or the stored
// key, upload them once when the slot is empty, and report the slot's state.
//
// Every function takes the cloud client of CloudState, whose lock the caller
// holds for the whole call (network waits and the key derivation included).
// Each push or restore costs one 600,000-iteration key derivation.
#pragma once

#include <string_view>

#include "cloud/client.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud::vault_sync {

// Loads the key, gathers, encrypts and uploads. Fails with the first step's
// text (vault_key.h, local_credentials.h, bundle.h, transfer.h).
Status push_to_cloud(CloudClient& client);

// The push after a change of the credentials: nothing at all without a
// stored key; a failure is logged as a warning and otherwise ignored.
void try_auto_push(CloudClient& client);

// Restores with the 32 bytes `vault_key` (already parsed) and stores the key:
// true when a bundle was applied, false when the account holds none (the key
// is then not stored). Fails with the download's text, "Vault bundle version
// N not supported — please update Wexo", the decryption's text (nothing local
// changes), the apply's text (nothing changes) or the key store's text.
Result<bool> pull_from_cloud_with_key(CloudClient& client, std::string_view vault_key);

// Restores with the stored key; every failure is logged and answers false.
bool auto_pull_if_paired(CloudClient& client);

// Uploads the local credentials when a key and an application id are stored
// and the slot is empty; true when it pushed. Never fails (logs instead).
bool backfill_push_if_needed(CloudClient& client);

// {"has_local_creds", "has_vault_key"} of this device, read without the
// cloud lock.
struct LocalSyncFlags {
  bool has_local_creds = false;
  bool has_vault_key = false;
};
LocalSyncFlags local_sync_flags();

// {"has_local_creds", "has_vault_key" (from `local`), "has_remote_bundle",
// "health"}: the slot's health is "not_authenticated" (no request made),
// {"ok": {"has_bundle": b}}, {"endpoint_missing": {"detail"}} or
// {"unavailable": {"detail"}}, the detail being the download's failure.
json vault_sync_status(CloudClient& client, const LocalSyncFlags& local);

}  // namespace wexo::cloud::vault_sync
