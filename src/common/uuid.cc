#include "common/uuid.h"

#include <openssl/rand.h>

#include <array>
#include <random>

#include "common/hex.h"

namespace wexo {

std::string new_uuid_v4() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // OpenSSL's generator could not seed itself; the kernel's source is
    // as good for an id, which needs to be unique, not secret.
    std::random_device device;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text = hex_lower(bytes);
  for (const std::size_t at : {20, 16, 12, 8}) text.insert(at, 1, '-');  // 8-4-4-4-12
  return text;
}

}  // namespace wexo
