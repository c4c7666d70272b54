// One-time codes that stand in for a link in a mail: eight decimal digits,
// drawn uniformly from OpenSSL's generator, kept only as a digest, valid for
// a limited time and for a limited number of wrong guesses. Thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wexo::server {

inline constexpr std::chrono::seconds kDefaultCodeLifetime = std::chrono::hours(1);

// Wrong guesses after which a code is void and a new one must be asked for.
inline constexpr int kMaxCodeAttempts = 5;

// What a code is for; a code of one purpose never serves the other.
enum class CodePurpose { Verify, Reset };

// "verify" or "reset".
std::string_view purpose_name(CodePurpose purpose);

// The purpose a client names: "signup_verify" or "password_reset", as
// Wexo sends them, or the short "verify" and "reset"; nothing otherwise.
std::optional<CodePurpose> code_purpose_named(std::string_view name);

// A fresh eight-digit code, or nothing when the random source fails.
std::optional<std::string> new_code();

// A fresh code of `digits` decimal digits (1 to 9), every value equally
// likely, or nothing when the random source fails.
std::optional<std::string> new_digit_code(int digits);

// What the store keeps of `code`, bound to the account and the purpose so
// that a digest of one account's code says nothing about another's.
std::string code_digest(std::string_view account_id, CodePurpose purpose, std::string_view code);

}  // namespace wexo::server
