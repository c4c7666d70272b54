// E-mail and password accounts: registration with a mailed code, sign-in,
// new codes, password reset, token refresh and the token's account.
//
// E-mail addresses are compared in a normalised form (trimmed, ASCII lower
// case). Every operation gives its value or the Refusal that the client
// sees; none reveals whether an address has an account except registration,
// which must say that the address is taken (409). Codes reach the user only
// through `send_code` (the stand-in for mail); no operation logs a password,
// code or token. Password hashes run on the `hashing` pool; a request that
// finds it full is refused server_busy (503). `client` is the peer's IP
// address, which the attempt limits (login_limit.h, code_limit.h) count by.
// Thread-safe when the store, limits and pools are (they are).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "server/account_store.h"
#include "server/codes.h"
#include "server/code_limit.h"
#include "server/login_limit.h"
#include "server/refusal.h"
#include "server/work_pool.h"

namespace wexo::server {

// Delivers `code` to `email`; called once per code issued.
using CodeSender = std::function<void(const std::string& email, const std::string& code)>;

struct AuthContext {
  AccountStore& store;
  LoginLimit& login_limit;
  CodeLimit& code_limit;
  WorkPool& hashing;  // password hashes
  WorkPool& mail;     // codes asked for again, issued after the answer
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

// The longest display name, in characters.
inline constexpr std::size_t kMaxNameCharacters = 100;

// Creates the account and sends a verification code; gives the normalised
// address. A second registration of an address that is not verified yet
// keeps the first one's password and name and sends a new code. Refuses
// invalid_email, invalid_name, weak_password, email_taken (409) for an
// address whose account is verified, too_many_codes (429).
Outcome<std::string> register_account(AuthContext& auth, std::string_view email, std::string_view password,
                                      std::string_view name, std::string_view client);

// Marks the address verified with its code and signs in. Refuses
// invalid_code (also for an unknown address), code_expired, and
// too_many_attempts (429) once the address or client has used up its wrong
// guesses.
Outcome<SignIn> verify_email(AuthContext& auth, std::string_view email, std::string_view code,
                             std::string_view client);

// Signs in with the password. Refuses too_many_attempts (429) while the
// address or client is over a failure limit, invalid_credentials (401)
// alike for an unknown address and a wrong password, email_not_verified
// (403).
Outcome<SignIn> login(AuthContext& auth, std::string_view email, std::string_view password,
                      std::string_view client);

// Sends a fresh code of `purpose` when the address has an account that can
// use one (a verification code only while unverified), after the answer;
// otherwise does nothing. Succeeds alike either way, in the same time, and
// refuses too_many_codes (429) alike for known and unknown addresses.
Outcome<Done> send_new_code(AuthContext& auth, std::string_view email, CodePurpose purpose, std::string_view client);

// Sets a new password with a reset code and revokes every token of the
// account. Refuses weak_password, invalid_code, code_expired,
// too_many_attempts (429) as verify_email does.
Outcome<Done> reset_password(AuthContext& auth, std::string_view email, std::string_view code,
                             std::string_view new_password, std::string_view client);

// A new token pair for a valid refresh token, which stops working.
// Refuses invalid_token (401).
Outcome<TokenPair> refresh_tokens(AuthContext& auth, std::string_view refresh_token);

// The account of a valid access token. Refuses invalid_token (401).
Outcome<Account> account_of_access_token(AuthContext& auth, std::string_view access_token);

}  // namespace wexo::server
