// The one-time migration of the older vault file "vault.json" into the vault.
//
// The older file is a 32-byte salt, a 12-byte nonce and the AES-256-GCM
// ciphertext and tag (no associated data) of one JSON object, under the key
// PBKDF2-HMAC-SHA256 (600,000 iterations, 32 bytes) of a passphrase that
// ".vault_passphrase" keeps as a machine-key protected blob.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::vault {

inline constexpr unsigned kLegacyKeyIterations = 600000;

// The JSON object that the older file's `bytes` hold under `passphrase`.
// Fails with "decryption failed (wrong passphrase?)" or "JSON parse: " and
// the parser's message.
Result<json> decrypt_legacy_vault(std::string_view bytes, std::string_view passphrase);

// The vault entries of the older vault's object: nested objects give keys
// joined by "." ({"teller": {"app_id": "A"}} gives "teller.app_id" = "A"),
// strings give their text, any other value its compact JSON text.
std::map<std::string, std::string> flatten_value_map(const json& object);

// Migrates "vault.json" of the data directory `dir` into the vault: every
// entry that the vault does not hold yet is set, then the file is renamed
// "vault.json.migrated". Does nothing without "vault.json" or without
// ".vault_passphrase"; every finding goes to standard error as one line and
// nothing is returned. A file that cannot be read, is too short, or does not
// decrypt stays in place and is tried again at the next start.
void migrate_legacy_vault(const std::filesystem::path& dir);

}  // namespace wexo::vault
