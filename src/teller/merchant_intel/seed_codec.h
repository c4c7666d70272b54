// The scrambling of the compiled-in merchant seed, shared by the build tool
// that makes the blob (tools/pack_merchant_seed.cc) and the program that
// reads it (seed.cc).
//
// The blob is the raw DEFLATE stream (no zlib or gzip header) of the seed's
// UTF-8 JSON text, each byte i combined by exclusive-or with byte i % 32 of
// the SHA-256 digest of kSeedKeyLabel. The scrambling only keeps the list
// from being read off the binary at a glance; it protects nothing.
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace wexo::teller::merchant_intel {

inline constexpr std::string_view kSeedKeyLabel = "wexo/merchant-intel/embedded-seed/v2";

// Combines every byte of `bytes` with the seed key; applying it twice gives
// the bytes back.
inline void mix_with_seed_key(std::string& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> key{};
  unsigned int size = 0;
  // SHA-256 of a constant cannot fail short of the library being unusable,
  // which the inflation that follows then reports.
  (void)EVP_Digest(kSeedKeyLabel.data(), kSeedKeyLabel.size(), key.data(), &size, EVP_sha256(), nullptr);
  if (size == 0) return;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % size]);
}

// The blob, defined by the generated file that the build tool writes.
extern const unsigned char kEmbeddedSeedBlob[];
extern const std::size_t kEmbeddedSeedBlobSize;

}  // namespace wexo::teller::merchant_intel
