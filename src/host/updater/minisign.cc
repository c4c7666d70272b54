/*
 * Reads minisign key and signature files and checks a file against them with OpenSSL's Ed25519.
 * Both parsers decode Base64 twice: the outer layer gives the text file, and lines within it give
 * binary fields that are cut at fixed offsets after an exact size check. verify_signature takes
 * both results and needs two checks to pass, one over the file or its hash and one over the
 * signature with its trusted comment.
 */
#include "host/updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/base64.h"
#include "common/text.h"

namespace wexo::host::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// The algorithm mark comes first in the key line and the signature line, so the key id starts at
// offset 2 and the key or signature at offset 10.
constexpr std::size_t kAlgorithmBytes = 2;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The lines of a decoded file, each without its "\r\n" or "\n".
std::vector<std::string_view> file_lines(std::string_view text) {
  std::vector<std::string_view> lines = split_at(text, "\n");
  // Only one empty piece is dropped, so a further blank line at the end still counts and fails the
  // parsers' line counts. The lines are views into `text`, which must outlive them.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line break
  for (std::string_view& line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return lines;
}

// Decodes one Base64 line that must hold exactly `size` bytes.
Result<std::string> decode_line(std::string_view line, std::size_t size, const char* what) {
  Result<std::string> decoded = base64::decode(trim(line));
  if (!decoded) return fail(std::string(what) + " is not Base64: " + decoded.error());
  // The exact size is what makes the parsers' fixed offsets valid: 42 bytes for a key line, 74 for
  // a signature line and 64 for the global signature.
  if (decoded->size() != size) {
    return fail(std::string(what) + " holds " + std::to_string(decoded->size()) + " bytes, not " +
                std::to_string(size));
  }
  return decoded;
}

// Copies exactly N bytes, so `from` must hold at least N; callers pass slices of lines whose size
// decode_line has checked.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& out, std::string_view from) {
  std::copy_n(bytes(from), N, out.begin());
}

// True when `signature` is the Ed25519 signature of `message` under `key`.
bool ed25519_verifies(const MinisignPublicKey& key, std::string_view message,
                      const std::array<unsigned char, 64>& signature) {
  const KeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()),
                    &EVP_PKEY_free);
  const DigestCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so the digest argument must be null, and OpenSSL takes the whole
  // message in one call.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // A bad signature gives 0 and other errors may give a negative number, so only 1 counts as
  // success.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), bytes(message), message.size()) == 1;
}

Result<std::string> blake2b512(std::string_view data) {
  // The buffer starts at OpenSSL's largest digest size and is cut to the 64 bytes really written.
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &size,
                 EVP_blake2b512(), nullptr) != 1) {
    return fail("BLAKE2b-512 is not available");
  }
  digest.resize(size);
  return digest;
}

}  // namespace

std::string key_id_text(const KeyId& id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The lowest byte is stored first, so the walk goes backwards: FB 8F A4 47 59 0A 62 88 prints as
  // 88620A5947A48FFB.
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    text += kDigits[*byte >> 4];
    text += kDigits[*byte & 0x0f];
  }
  return text;
}

Result<MinisignPublicKey> parse_public_key(std::string_view file_base64) {
  const auto invalid = [](const std::string& what) { return fail("invalid update public key: " + what); };
  Result<std::string> file = base64::decode(trim(file_base64));
  if (!file) return invalid("not Base64: " + file.error());
  const std::vector<std::string_view> lines = file_lines(*file);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return invalid("not a comment line and a key line");
  }
  Result<std::string> line = decode_line(lines[1], kAlgorithmBytes + 8 + 32, "the key line");
  if (!line) return invalid(line.error());
  if (line->substr(0, kAlgorithmBytes) != "Ed") return invalid("not an Ed25519 key");
  MinisignPublicKey key;
  copy_into(key.key_id, std::string_view(*line).substr(kAlgorithmBytes, 8));
  copy_into(key.key, std::string_view(*line).substr(kAlgorithmBytes + 8));
  return key;
}

Result<MinisignSignature> parse_signature(std::string_view file_base64) {
  // Tested before decoding, so that a missing signature is told apart from a malformed one.
  if (trim(file_base64).empty()) return fail("the update is not signed");
  const auto invalid = [](const std::string& what) { return fail("invalid update signature: " + what); };
  Result<std::string> file = base64::decode(trim(file_base64));
  if (!file) return invalid("not Base64: " + file.error());
  const std::vector<std::string_view> lines = file_lines(*file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return invalid("not the four lines of a minisign signature file");
  }
  Result<std::string> line = decode_line(lines[1], kAlgorithmBytes + 8 + 64, "the signature line");
  if (!line) return invalid(line.error());
  const std::string_view algorithm = std::string_view(*line).substr(0, kAlgorithmBytes);
  if (algorithm != "Ed" && algorithm != "ED") return invalid("unknown signature algorithm");
  Result<std::string> global = decode_line(lines[3], 64, "the global signature line");
  if (!global) return invalid(global.error());

  MinisignSignature signature;
  signature.prehashed = algorithm == "ED";
  copy_into(signature.key_id, std::string_view(*line).substr(kAlgorithmBytes, 8));
  copy_into(signature.signature, std::string_view(*line).substr(kAlgorithmBytes + 8));
  // Kept exactly as it stands after the prefix, without trimming, because the global signature
  // covers these very bytes.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, *global);
  return signature;
}

Status verify_signature(std::string_view file, const MinisignSignature& signature, const MinisignPublicKey& key) {
  // Equal ids prove nothing by themselves; this check lets a wrong key be reported with both ids
  // instead of as a plain mismatch.
  if (signature.key_id != key.key_id) {
    return fail("the update is signed with key " + key_id_text(signature.key_id) + ", not with the configured key " +
                key_id_text(key.key_id));
  }
  // Declared outside the branch because the view passed to the check below points into it.
  std::string digest;
  if (signature.prehashed) {
    Result<std::string> hashed = blake2b512(file);
    if (!hashed) return std::move(hashed).take_error();
    digest = std::move(*hashed);
  }
  if (!ed25519_verifies(key, signature.prehashed ? std::string_view(digest) : file, signature.signature)) {
    return fail("the update's signature does not verify");
  }
  // The signed message is the 64 raw signature bytes and then the comment, so a 20-byte comment
  // gives 84 bytes. This ties the comment to this one signature.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  signed_comment += signature.trusted_comment;
  if (!ed25519_verifies(key, signed_comment, signature.global_signature)) {
    return fail("the update signature's trusted comment does not verify");
  }
  return {};
}

}  // namespace wexo::host::updater
