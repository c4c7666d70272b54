/*
 * Counts and cuts UTF-8 text by characters, and masks secrets.
 */
#include "llm/text.h"

#include "common/utf8.h"
#include "teller/analytics/text.h"

namespace wexo::llm {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
bool starts_char(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += starts_char(byte);
  return count;
}

std::size_t offset_of_char(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // `seen` advances only on starting bytes: in "aéb" index 2 gives offset 3, as "é" takes two
    // bytes.
    if (starts_char(text[i]) && seen++ == index) return i;
  }
  return text.size();
}

std::string snippet(std::string_view text, std::size_t n) {
  // Repair comes first because offsets are measured in the repaired text.
  const std::string valid = to_valid_utf8(text);
  return valid.substr(0, offset_of_char(valid, n));
}

std::string redact(std::string_view text, std::string_view secret) {
  if (secret.empty()) return std::string(text);
  return teller::analytics::replace_all(text, secret, kMask);
}

}  // namespace wexo::llm
