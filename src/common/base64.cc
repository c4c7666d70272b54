#include "common/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace wexo::base64 {
namespace {

constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 256> make_values() {
  std::array<int, 256> values{};
  values.fill(kNotInAlphabet);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return values;
}
constexpr std::array<int, 256> kValues = make_values();

int value_of(char symbol) { return kValues[static_cast<unsigned char>(symbol)]; }

Error symbol_error(const char* what, std::string_view text, std::size_t offset) {
  return fail(std::string(what) + std::to_string(static_cast<unsigned char>(text[offset])) + ", offset " +
              std::to_string(offset) + ".");
}

}  // namespace

std::string encode(std::string_view bytes) {
  // EVP_EncodeBlock takes an int length, so long inputs go in whole groups of
  // three bytes at a time. It also writes a terminating NUL, into the string's own.
  constexpr std::size_t kChunk = 3 * 1024 * 1024;
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  for (std::size_t done = 0; done < bytes.size(); done += kChunk) {
    const std::size_t n = std::min(kChunk, bytes.size() - done);
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()) + done / 3 * 4,
                    reinterpret_cast<const unsigned char*>(bytes.data()) + done, static_cast<int>(n));
  }
  return text;
}

Result<std::string> decode(std::string_view text) {
  // 1. Every byte before the first "=" is a symbol; only "=" follows it.
  const std::size_t symbols = std::min(text.find('='), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i < symbols ? value_of(text[i]) == kNotInAlphabet : text[i] != '=') {
      return symbol_error("Invalid symbol ", text, i);
    }
  }
  // 2. The last group holds 2, 3 or 4 symbols (one symbol is not even a byte)
  //    and exactly as many "=" as fill it to four.
  const std::size_t last_group = symbols % 4;
  if (last_group == 1) return fail("Invalid input length: " + std::to_string(symbols));
  const std::size_t pads = text.size() - symbols;
  if (pads != (4 - last_group) % 4) return fail("Invalid padding");
  // 3. The bits of the last symbol that carry no data are zero.
  const int unused_bits_mask = last_group == 2 ? 0x0F : last_group == 3 ? 0x03 : 0;
  if (symbols > 0 && (value_of(text[symbols - 1]) & unused_bits_mask) != 0) {
    return symbol_error("Invalid last symbol ", text, symbols - 1);
  }

  std::string bytes;
  bytes.reserve(symbols * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value_of(text[i]));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace wexo::base64
