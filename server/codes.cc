#include "server/codes.h"

#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>

#include "common/hex.h"

namespace wexo::server {

std::string_view purpose_name(CodePurpose purpose) { return purpose == CodePurpose::Verify ? "verify" : "reset"; }

std::optional<CodePurpose> code_purpose_named(std::string_view name) {
  if (name == "signup_verify" || name == "verify") return CodePurpose::Verify;
  if (name == "password_reset" || name == "reset") return CodePurpose::Reset;
  return std::nullopt;
}

std::optional<std::string> new_code() { return new_digit_code(8); }

std::optional<std::string> new_digit_code(int digits) {
  std::uint32_t codes = 1;
  for (int i = 0; i < digits; ++i) codes *= 10;
  // Rejection sampling keeps every code equally likely: values at or above
  // the last whole multiple of the number of codes would favour the low ones.
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % codes;
  for (;;) {
    std::uint32_t drawn = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&drawn), sizeof drawn) != 1) return std::nullopt;
    if (drawn >= limit) continue;
    char text[12];
    std::snprintf(text, sizeof text, "%0*u", digits, static_cast<unsigned>(drawn % codes));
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
