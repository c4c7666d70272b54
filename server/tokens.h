// Access and refresh tokens: 32 random bytes from OpenSSL's generator,
// written as 64 hex digits. The store keeps only their SHA-256, so a copy
// of the database opens no account. Thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wexo::server {

inline constexpr std::chrono::seconds kAccessTokenLifetime = std::chrono::hours(1);
inline constexpr std::chrono::seconds kRefreshTokenLifetime = std::chrono::hours(24 * 30);

// A fresh token, or nothing when the random source fails.
std::optional<std::string> new_token();

// What the store keeps of `token`: its SHA-256 in hex.
std::string token_digest(std::string_view token);

}  // namespace wexo::server
