// E-mail and password accounts: registration with a mailed code, sign-in,
// new codes, password reset, token refresh and the token's account.
//
// E-mail addresses are compared in a normalised form (trimmed, ASCII lower
// case). Every operation gives its value or the Refusal that the client
// sees; none reveals whether an address has an account except registration,
// which must say that the address is taken. Codes reach the user only
// through `send_code` (the stand-in for mail); no operation logs a password,
// code or token. Thread-safe when the store and limit are (they are).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "server/account_store.h"
#include "server/codes.h"
#include "server/login_limit.h"
#include "server/refusal.h"

namespace wexo::server {

// Delivers `code` to `email`; called once per code issued.
using CodeSender = std::function<void(const std::string& email, const std::string& code)>;

struct AuthContext {
  AccountStore& store;
  LoginLimit& login_limit;
  CodeSender send_code;
  std::chrono::seconds code_lifetime = kDefaultCodeLifetime;
};

struct TokenPair {
  std::string access_token;
  std::string refresh_token;
};

struct SignIn {
  TokenPair tokens;
  Account account;
};

// {"id", "email", "name", "email_verified", "created_at"}.
json profile_json(const Account& account);

// Creates the account (or renews a not yet verified one with the new name
// and password) and sends a verification code; gives the normalised
// address. Refuses invalid_email, weak_password, and email_taken (409) for
// an address whose account is verified.
Outcome<std::string> register_account(AuthContext& auth, std::string_view email, std::string_view password,
                                      std::string_view name);

// Marks the address verified with its code and signs in. Refuses
// invalid_code (also for an unknown address) and code_expired.
Outcome<SignIn> verify_email(AuthContext& auth, std::string_view email, std::string_view code);

// Signs in with the password. Refuses too_many_attempts (429) while the
// address is over the failure limit, invalid_credentials (401) alike for an
// unknown address and a wrong password, email_not_verified (403).
Outcome<SignIn> login(AuthContext& auth, std::string_view email, std::string_view password);

// Sends a fresh code of `purpose` when the address has an account that can
// use one (a verification code only while unverified); otherwise does
// nothing and still succeeds.
Outcome<Done> send_new_code(AuthContext& auth, std::string_view email, CodePurpose purpose);

// Sets a new password with a reset code and revokes every token of the
// account. Refuses weak_password, invalid_code, code_expired.
Outcome<Done> reset_password(AuthContext& auth, std::string_view email, std::string_view code,
                             std::string_view new_password);

// A new token pair for a valid refresh token, which stops working.
// Refuses invalid_token (401).
Outcome<TokenPair> refresh_tokens(AuthContext& auth, std::string_view refresh_token);

// The account of a valid access token. Refuses invalid_token (401).
Outcome<Account> account_of_access_token(AuthContext& auth, std::string_view access_token);

}  // namespace wexo::server
