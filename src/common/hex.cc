#include "common/hex.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <vector>

namespace wexo {

std::string hex_lower(std::span<const unsigned char> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  return text;
}

std::optional<std::string> random_hex(std::size_t byte_count) {
  std::vector<unsigned char> bytes(byte_count);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
  return hex_lower(bytes);
}

std::string sha256_hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // SHA-256 over memory cannot fail short of the library being unusable;
  // the digest then stays zero-length and the text empty.
  // Fetched once: an implicit fetch on every call costs more than hashing
  // a short text. The algorithm object is never freed, as it lives as long
  // as the library.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  (void)EVP_Digest(text.data(), text.size(), digest.data(), &size, sha256 ? sha256 : EVP_sha256(), nullptr);
  return hex_lower(std::span(digest.data(), size));
}

}  // namespace wexo
