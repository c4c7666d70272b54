// Bytes written as lower-case hexadecimal text, and random tokens in that form.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace wexo {

// Two lower-case hex digits per byte, in order.
std::string hex_lower(std::span<const unsigned char> bytes);

// `byte_count` bytes from OpenSSL's generator as hex text, or nothing when
// the generator cannot give them. Thread-safe.
std::optional<std::string> random_hex(std::size_t byte_count);

}  // namespace wexo
