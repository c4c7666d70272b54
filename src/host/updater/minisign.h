// Minisign signatures over Ed25519, as the updater checks them.
//
// File formats (every line ends with "\n"; a "\r" before it is ignored):
//   public key file:  "untrusted comment: ..." and one Base64 line of
//                     "Ed" + 8-byte key id + 32-byte Ed25519 public key.
//   signature file:   "untrusted comment: ...";
//                     a Base64 line of the 2-byte algorithm + 8-byte key id +
//                     64-byte signature, where "Ed" signs the file itself and
//                     "ED" signs the file's BLAKE2b-512 hash;
//                     "trusted comment: " followed by the trusted comment;
//                     a Base64 line of the 64-byte global signature over the
//                     signature bytes followed by the trusted comment.
// The updater receives both files as Base64 text of the whole file.
// Thread-safe: plain functions over values.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::host::updater {

using KeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash
  KeyId key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, 64> global_signature{};
};

// Reads a public key from the Base64 text of its file. Fails with
// "invalid update public key: " and what is wrong.
Result<MinisignPublicKey> parse_public_key(std::string_view file_base64);

// Reads a signature from the Base64 text of its file. Fails with "the update
// is not signed" for an empty text, else with "invalid update signature: "
// and what is wrong (including an algorithm other than "Ed" and "ED").
Result<MinisignSignature> parse_signature(std::string_view file_base64);

// Checks that `signature` was made by `key` over `file`: the key ids are
// equal, the file signature verifies, and the global signature over the
// signature and its trusted comment verifies. Fails with a text that says
// which check failed.
Status verify_signature(std::string_view file, const MinisignSignature& signature, const MinisignPublicKey& key);

// The key id as minisign prints it: the 8 bytes as one little-endian
// number in upper-case hexadecimal ("88620A5947A48FFB").
std::string key_id_text(const KeyId& id);

}  // namespace wexo::host::updater
