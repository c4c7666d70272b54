// The backup of the bank credentials: its plaintext record, and the
// encrypted bundle that the cloud keeps.
//
// Format (every device that restores a bundle must read it exactly so):
//   plaintext  compact JSON {"app_id","cert_pem","key_pem_plaintext",
//              "enrollments":[{"enrollment_id","institution_name",
//              "access_token_plaintext","accounts"}],"payee_categories"?}
//              in this key order; "payee_categories" is left out when absent
//   bundle     {"ciphertext","nonce","salt","synced_at","version"}: standard
//              Base64 of AES-256-GCM ciphertext plus 16-byte tag, of the
//              12-byte nonce and of the 16-byte salt; seconds since 1970 with
//              their fraction; version 1
//   key        PBKDF2-HMAC-SHA256 of the 32 raw vault-key bytes and the salt,
//              600,000 iterations, 32 bytes; no associated data
// Salt and nonce are drawn anew for every encryption. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud::vault_sync {

inline constexpr unsigned kBundleKeyIterations = 600000;
inline constexpr std::uint32_t kBundleVersion = 1;

struct EnrollmentSyncEntry {
  std::string enrollment_id;
  std::string institution_name;
  std::string access_token_plaintext;
  json accounts;  // carried over unchanged; null when the stored enrollment has none
};

struct VaultSyncPayload {
  std::string app_id;
  std::string cert_pem;
  std::string key_pem_plaintext;
  std::vector<EnrollmentSyncEntry> enrollments;
  std::optional<json> payee_categories;

  VaultSyncPayload() = default;
  VaultSyncPayload(VaultSyncPayload&&) noexcept = default;
  VaultSyncPayload& operator=(VaultSyncPayload&&) noexcept = default;
  // Overwrites the private key and the tokens.
  ~VaultSyncPayload();
};

struct EncryptedVaultBundle {
  std::string ciphertext;
  std::string nonce;
  std::string salt;
  double synced_at = 0;
  std::uint32_t version = kBundleVersion;
};

// The 32-byte AES key of `vault_key` and `salt`. `iterations` is for tests;
// every bundle is made and read with kBundleKeyIterations.
std::string derive_aes_key(std::string_view vault_key, std::string_view salt,
                           unsigned iterations = kBundleKeyIterations);

// The plaintext's compact JSON. Fails with the writer's message (a text
// that is not UTF-8).
Result<std::string> payload_text(const VaultSyncPayload& payload);
// Reads a plaintext. Fails with the strict reader's texts (record_json.h).
Result<VaultSyncPayload> parse_payload(std::string_view text);

ordered_json bundle_json(const EncryptedVaultBundle& bundle);
// Reads a bundle; all five members are required. Fails as parse_payload.
Result<EncryptedVaultBundle> parse_bundle(std::string_view text);

// Fails with "Encryption failed: " and the cipher's text, or the writer's.
Result<EncryptedVaultBundle> encrypt_payload(const VaultSyncPayload& payload, std::string_view vault_key,
                                             unsigned iterations = kBundleKeyIterations);

// Ignores `version` and `synced_at`. Fails with "Invalid salt base64: ",
// "Invalid nonce base64: ", "Invalid ciphertext base64: " and the decoder's
// text, "Invalid salt length: expected 16, got N", "Invalid nonce length:
// expected 12, got N", "Decryption failed — wrong vault key or corrupted
// data", or the reader's text for a plaintext that is not a payload.
Result<VaultSyncPayload> decrypt_payload(const EncryptedVaultBundle& bundle, std::string_view vault_key,
                                         unsigned iterations = kBundleKeyIterations);

}  // namespace wexo::cloud::vault_sync
