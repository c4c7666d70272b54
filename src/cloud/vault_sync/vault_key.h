// The vault key: 32 random bytes under which the bank credentials are
// encrypted before they leave this machine for the cloud backup. The cloud
// never sees it; the user sees it as "wexo-vk-" and the base62 digits of the
// bytes (alphabet 0-9 A-Z a-z, big-endian, one "0" per leading zero byte),
// writes it down and types it into a second device.
//
// Stored as the vault entry "vault_sync.key": standard Base64 of the key's
// machine-key blob (cloud/dpapi.h), 80 characters. The entry is written
// whole and never removed here.
//
// Thread-safety: every function may be called from any task. Generating,
// storing and ensuring the key run under one process-wide lock, so that the
// key that ensure_vault_key answers is the key that stays stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::cloud::vault_sync {

inline constexpr std::string_view kVaultKeyEntry = "vault_sync.key";
inline constexpr std::string_view kVaultKeyPrefix = "wexo-vk-";
inline constexpr std::size_t kVaultKeyBytes = 32;

// The base62 digits of `bytes` without the prefix.
std::string bytes_to_base62(std::string_view bytes);

// The 32 bytes of a typed key. White space around the text and between the
// prefix and the digits is ignored. Fails with "Vault key must start with
// 'wexo-vk-'", "Invalid base62 character: 'C'" or "Invalid vault key
// length: expected 32 bytes, got N".
Result<std::string> parse_vault_key(std::string_view text);

// True when the entry exists, whatever it holds; false also when the vault
// cannot be read.
bool has_vault_key();

// Makes, stores and answers the text form of a new key, replacing any
// stored one. Fails with the machine-key protection's or the vault's text,
// leaving the stored key as it was.
Result<std::string> generate_vault_key();

// Stores the 32 bytes `key` as the vault key. Fails as generate_vault_key.
Status store_vault_key(std::string_view key);

// The stored key's 32 bytes. Fails with the vault's text, "No vault key
// stored locally — generate one first", the Base64 decoder's text, the
// machine-key unprotection's text or "Corrupt vault key: expected 32 bytes,
// got N".
Result<std::string> load_local_vault_key();

// The text form of the stored key; nothing when no key is stored (or the
// vault cannot be read). Fails with the errors of load_local_vault_key.
Result<std::optional<std::string>> get_vault_key_display();

// The text form of the stored key, generating and storing one first when
// none is stored.
Result<std::string> ensure_vault_key();

}  // namespace wexo::cloud::vault_sync
