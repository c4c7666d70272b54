// A stand-in for the phone app's side of pairing, written from the format
// alone (not from the desktop's code): it holds a P-256 key pair, shows its
// public key as the phone registers it, and opens the desktop's answer with
// ECDH, HKDF-SHA256 (no salt, info "wexo-pairing-v1") and AES-256-GCM.
#pragma once

#include <memory>
#include <string>

#include <openssl/evp.h>

#include "common/result.h"

namespace wexo::testing {

class TestPhone {
 public:
  // A fresh key pair; `compressed` chooses how the public key is shown.
  explicit TestPhone(bool compressed = false);
  ~TestPhone();
  TestPhone(const TestPhone&) = delete;
  TestPhone& operator=(const TestPhone&) = delete;

  // Base64 of the SEC1 public point (33 or 65 bytes).
  const std::string& public_key_b64() const { return public_key_b64_; }

  // The plaintext of `encrypted_blob_b64` sealed for this phone by the
  // holder of `desktop_pubkey_b64`, or the step that failed.
  Result<std::string> open(const std::string& desktop_pubkey_b64, const std::string& encrypted_blob_b64) const;

 private:
  EVP_PKEY* key_ = nullptr;
  std::string public_key_b64_;
};

}  // namespace wexo::testing
