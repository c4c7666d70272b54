// Bytes written as lower-case hexadecimal text: random tokens and SHA-256
// digests in that form.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wexo {

// Two lower-case hex digits per byte, in order.
std::string hex_lower(std::span<const unsigned char> bytes);

// `byte_count` bytes from OpenSSL's generator as hex text, or nothing when
// the generator cannot give them. Thread-safe.
std::optional<std::string> random_hex(std::size_t byte_count);

// The SHA-256 of `text`, 64 lower-case hexadecimal digits. Thread-safe.
std::string sha256_hex(std::string_view text);

}  // namespace wexo
