// The sealing of the pairing payload for the phone: an ephemeral P-256 key
// pair of this desktop, ECDH with the phone's public key, HKDF-SHA256 and
// AES-256-GCM, all through OpenSSL's EVP interfaces.
//
//   phone key    Base64 of a SEC1 P-256 point, compressed (33 bytes) or
//                uncompressed (65); infinity and points off the curve refused
//   desktop key  Base64 of the uncompressed SEC1 point (65 bytes, 88 chars)
//   AES key      HKDF-SHA256, no salt, IKM the 32-byte ECDH x coordinate,
//                info "wexo-pairing-v1", 32 bytes
//   blob         Base64 of 12-byte nonce, ciphertext, 16-byte tag; no AAD
//
// A fresh key pair and nonce per call; the secret scalar, the shared secret
// and the derived key are overwritten on every path out. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "cloud/pairing/payload.h"
#include "common/result.h"

namespace wexo::pairing {

inline constexpr std::string_view kPairingInfo = "wexo-pairing-v1";

struct PairingExchangeResult {
  std::string desktop_pubkey;  // Base64
  std::string encrypted_blob;  // Base64
};

// Fails with "Invalid mobile public key base64", "Invalid mobile public
// key: crypto error", "HKDF expand failed: ", "Failed to serialize payload",
// "AES key init: " or "AES-GCM encrypt failed: " with the library's text.
Result<PairingExchangeResult> generate_and_encrypt(std::string_view mobile_pubkey_b64, const PairingPayload& payload);

// build_payload, then generate_and_encrypt; the first failure is the answer.
Result<PairingExchangeResult> complete_exchange(std::string_view mobile_pubkey_b64);

}  // namespace wexo::pairing
