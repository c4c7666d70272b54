// The bank credentials of this device as a backup plaintext, and a restored
// plaintext written back into this device's vault.
//
// Reads the vault entries of teller/credentials.h ("teller.app_id",
// "teller.cert_pem", "teller.key_pem", "teller.enrollments") and the payee
// cache "payee_categories.json" of the data directory, which it never
// writes. Thread-safe (each vault operation holds the vault's lock).
#pragma once

#include "cloud/vault_sync/bundle.h"
#include "common/result.h"

namespace wexo::cloud::vault_sync {

// Gathers the payload. Enrollments without a usable token are left out with
// a warning. Fails with the vault's text, "No Teller app_id in vault", "No
// Teller cert in vault", "No Teller key in vault", the decoder's,
// unprotection's or UTF-8 check's text, the enrollment list's parser text, or
// "Bad base64 in access_token for enrollment 'ID': REASON". Changes nothing.
Result<VaultSyncPayload> build_sync_payload();

// Writes the payload's application id, certificate, protected key and
// protected enrollment list (replacing the stored list whole) in one vault
// save under the enrollment list's lock: all four entries change, or none
// does, and no concurrent change of the list is written over the restored
// one. The payee categories are not applied. Fails with the machine-key
// protection's text, the writer's or the vault's text.
Status apply_sync_payload(const VaultSyncPayload& payload);

}  // namespace wexo::cloud::vault_sync
