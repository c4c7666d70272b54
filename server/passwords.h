// Account passwords: the strength rule, and storage only as a salted, slow
// hash (PBKDF2-HMAC-SHA256, 600,000 rounds, a 16-byte random salt).
//
// A stored hash reads "pbkdf2-sha256$ROUNDS$SALT$KEY" (salt and key in
// base64), so that a later cost can be read beside older hashes. Hashing
// takes about a third of a second by design, so the server runs it on a
// pool of its own (auth.h). Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::server {

inline constexpr std::size_t kMinPasswordCharacters = 8;
// The longest password a request may carry.
inline constexpr std::size_t kMaxPasswordBytes = 1024;

// The sentence that names the rule, when `password` breaks it (fewer than
// kMinPasswordCharacters characters); nothing when it is acceptable.
std::optional<std::string> password_weakness(std::string_view password);

// The stored form of `password` under a fresh salt. Fails when the random
// source or the key derivation fails.
Result<std::string> hash_password(std::string_view password);

// True when `password` is the one that made `stored`; false for a wrong
// password and for a stored text that is not in the form above. Compares in
// constant time.
bool password_matches(std::string_view password, std::string_view stored);

// Spends the time of one password_matches, so that an unknown account takes
// as long to refuse as a wrong password.
void spend_password_check_time(std::string_view password);

}  // namespace wexo::server
