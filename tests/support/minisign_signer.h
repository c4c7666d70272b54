// A minisign key pair made in the test, and signature files written with
// it, for tests of the updater.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace wexo::testing {

enum class MinisignAlgorithm {
  Plain,      // "Ed": the file itself is signed
  Prehashed,  // "ED": the file's BLAKE2b-512 hash is signed
};

class MinisignSigner {
 public:
  // A fresh Ed25519 key pair (OpenSSL) with a random key id. Fails the
  // current test when OpenSSL cannot make one.
  MinisignSigner();
  ~MinisignSigner();
  MinisignSigner(const MinisignSigner&) = delete;
  MinisignSigner& operator=(const MinisignSigner&) = delete;

  // The Base64 text of the public key file, as the setting holds it.
  std::string public_key_base64() const;

  // The signature file of `file` with `trusted_comment`, as text.
  std::string signature_file(std::string_view file, MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed,
                             std::string_view trusted_comment = "timestamp:1765000000\tfile:wexo-shell") const;

  // signature_file(), as the Base64 text that a manifest holds.
  std::string signature_base64(std::string_view file, MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed,
                               std::string_view trusted_comment = "timestamp:1765000000\tfile:wexo-shell") const;

 private:
  std::string sign(std::string_view message) const;  // 64 raw bytes

  struct Key;
  std::unique_ptr<Key> key_;
  std::string key_id_;  // 8 raw bytes
};

}  // namespace wexo::testing
