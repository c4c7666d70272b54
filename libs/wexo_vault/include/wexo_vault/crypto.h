// The three cryptographic primitives of the vault and of the machine key:
// secure random bytes, PBKDF2-HMAC-SHA256 and AES-256-GCM, all through
// OpenSSL 3's EVP interfaces. Bytes are held in std::string. Thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "wexo_vault/status.h"

namespace wexo_vault {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// The one text with which every failed decryption fails: it tells nothing
// about why (wrong key, altered bytes, input too short for nonce and tag).
inline constexpr std::string_view kAuthenticationFailed = "authentication failed";

// Writes `count` bytes from the operating system's secure random source to
// *out. Fails with OpenSSL's error text.
Status random_bytes(std::size_t count, std::string* out);

// Derives a kKeyBytes key from `password` and `salt` into *key. Fails with
// OpenSSL's error text.
Status pbkdf2_hmac_sha256(std::string_view password, std::string_view salt, unsigned iterations, std::string* key);

// Encrypts `plaintext` under the kKeyBytes `key` and a fresh random nonce,
// without associated data, and writes nonce, ciphertext and tag to *sealed
// (kNonceBytes + plaintext + kTagBytes bytes). Fails with the cipher's text.
Status aes_gcm_seal(std::string_view key, std::string_view plaintext, std::string* sealed);

// Decrypts what aes_gcm_seal wrote into *plaintext. Fails with
// kAuthenticationFailed for any input that does not authenticate.
Status aes_gcm_open(std::string_view key, std::string_view sealed, std::string* plaintext);

}  // namespace wexo_vault
