#include "common/uuid.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>

namespace wexo {

namespace {

void random_fill(unsigned char* bytes, std::size_t size) {
  if (size <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
      RAND_bytes(bytes, static_cast<int>(size)) == 1) {
    return;
  }
  // OpenSSL's generator could not seed itself; the kernel's source is as
  // good for an id, which needs to be unique, not secret.
  std::random_device device;
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(device());
}

// The UUID of 16 random bytes: version 4, RFC 4122 variant, 8-4-4-4-12.
std::string uuid_text(const unsigned char* random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(36, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    unsigned char byte = random[i];
    if (i == 6) byte = static_cast<unsigned char>((byte & 0x0F) | 0x40);  // version 4
    if (i == 8) byte = static_cast<unsigned char>((byte & 0x3F) | 0x80);  // RFC 4122 variant
    if (at == 8 || at == 13 || at == 18 || at == 23) ++at;
    text[at++] = kDigits[byte >> 4];
    text[at++] = kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace

std::string new_uuid_v4() {
  std::array<unsigned char, 16> bytes{};
  random_fill(bytes.data(), bytes.size());
  return uuid_text(bytes.data());
}

std::vector<std::string> new_sorted_uuids_v4(std::size_t count, std::uint32_t lowest, std::uint32_t highest) {
  using Bytes = std::array<unsigned char, 16>;
  std::vector<Bytes> drawn(count);
  random_fill(drawn.data()->data(), drawn.size() * sizeof(Bytes));
  const std::uint64_t range = std::uint64_t{highest} - lowest + 1;
  for (Bytes& bytes : drawn) {
    std::uint64_t random = 0;
    for (std::size_t i = 0; i < 8; ++i) random = random << 8 | bytes[i];
    const auto prefix = static_cast<std::uint32_t>(lowest + random % range);
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(prefix >> (24 - 8 * i));
    // The version and variant bits go in before the sort, which they would
    // otherwise reorder among ids that share their first six bytes.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  }
  std::sort(drawn.begin(), drawn.end());
  std::vector<std::string> ids;
  ids.reserve(count);
  for (const Bytes& bytes : drawn) ids.push_back(uuid_text(bytes.data()));
  return ids;
}

std::vector<std::string> new_uuids_v4(std::size_t count) {
  std::vector<unsigned char> bytes(count * 16);
  random_fill(bytes.data(), bytes.size());
  std::vector<std::string> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) ids.push_back(uuid_text(bytes.data() + i * 16));
  return ids;
}

}  // namespace wexo
