#include "server/codes.h"

#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>

#include "common/hex.h"

namespace wexo::server {

std::string_view purpose_name(CodePurpose purpose) { return purpose == CodePurpose::Verify ? "verify" : "reset"; }

std::optional<std::string> new_code() {
  // Rejection sampling keeps every code equally likely: values at or above
  // the last whole multiple of 10^8 would favour the low codes.
  constexpr std::uint32_t kCodes = 100'000'000;
  constexpr std::uint32_t kLimit = UINT32_MAX - UINT32_MAX % kCodes;
  for (;;) {
    std::uint32_t drawn = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&drawn), sizeof drawn) != 1) return std::nullopt;
    if (drawn >= kLimit) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(drawn % kCodes));
    return std::string(text);
  }
}

std::string code_digest(std::string_view account_id, CodePurpose purpose, std::string_view code) {
  std::string text(account_id);
  text += '|';
  text += purpose_name(purpose);
  text += '|';
  text += code;
  return sha256_hex(text);
}

}  // namespace wexo::server
