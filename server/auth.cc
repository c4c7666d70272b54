/*
 * Carries out the account operations by combining the store, the attempt limits, the hashing pool
 * and the mail pool. Each operation normalises its address, consults the limits before the costly
 * or telling work, and turns a store error into an internal failure. Codes go from `issue_code` to
 * the user and come back through `account_for_guess` and `redeem_code`, while `issue_tokens` ends
 * every successful sign-in or refresh. Helpers return an Outcome, whose refusal the caller passes
 * on unchanged. Plain codes and tokens exist only on their way to the user; the store receives
 * digests.
 */
#include "server/auth.h"

#include <openssl/crypto.h>

#include <ctime>

#include "common/text.h"
#include "common/uuid.h"
#include "server/passwords.h"
#include "server/replies.h"
#include "server/tokens.h"

namespace wexo::server {
namespace {

// Uses gmtime_r, which fills a caller's buffer, because requests may run on several threads at
// once.
std::string utc_timestamp(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  // The format gives 20 characters for a four-digit year, so it fits with its terminator.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string normalised_email(std::string_view email) { return ascii_lower(trim(email)); }

// A plausible address: one "@" between a local part and a domain with a dot
// inside it, no white space or control characters, at most 254 bytes.
bool is_valid_email(std::string_view email) {
  if (email.empty() || email.size() > 254) return false;
  for (const char c : email) {
    // The cast matters where char is signed: without it, bytes from 0x80 up would be negative and
    // count as control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  const std::size_t at = email.find('@');
  if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view domain = email.substr(at + 1);
  const std::size_t dot = domain.find('.');
  return dot != std::string_view::npos && dot > 0 && domain.back() != '.';
}

// Shared by the unknown address, the account without a code and the wrong code, so the reply does
// not tell them apart.
Refusal invalid_code() { return refuse(400, "INVALID_CODE", "The code is not valid. Ask for a new code."); }

Refusal invalid_token(std::string_view which) {
  return refuse(401, "INVALID_TOKEN", "The " + std::string(which) + " token is missing, expired or revoked.");
}

// The sizes must match first, since CRYPTO_memcmp reads a.size() bytes from both. It takes the
// same time wherever the bytes differ, so timing gives no hint of how much of a digest was right.
bool same_digest(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Both tokens are drawn before either is stored. If the second insert fails, the first row stays
// behind, but its plain token is never returned.
Outcome<TokenPair> issue_tokens(AuthContext& auth, const std::string& account_id) {
  auto access = new_token();
  auto refresh = new_token();
  if (!access || !refresh) return internal_failure("the random source gave no token");
  const std::int64_t now = now_seconds();
  if (auto s = auth.store.add_token(token_digest(*access), account_id, TokenKind::Access,
                                    now + kAccessTokenLifetime.count());
      !s) {
    return internal_failure(s.error());
  }
  if (auto s = auth.store.add_token(token_digest(*refresh), account_id, TokenKind::Refresh,
                                    now + kRefreshTokenLifetime.count());
      !s) {
    return internal_failure(s.error());
  }
  return TokenPair{std::move(*access), std::move(*refresh)};
}

// The digest covers the account id and purpose as well as the code, so redeem_code must compute it
// from the same three values. Storing comes before sending, so that no code goes out that the
// store does not hold.
Outcome<Done> issue_code(AuthContext& auth, const Account& account, CodePurpose purpose) {
  const auto code = new_code();
  if (!code) return internal_failure("the random source gave no code");
  if (auto s = auth.store.put_code(account.id, purpose, code_digest(account.id, purpose, *code),
                                   now_seconds() + auth.code_lifetime.count());
      !s) {
    return internal_failure(s.error());
  }
  auth.send_code(account.email, *code);
  return Done{};
}

Refusal too_many_codes() {
  return refuse(429, "TOO_MANY_CODES", "Too many codes were asked for this address. Try again in an hour.");
}

Refusal too_many_guesses() {
  return refuse(429, "TOO_MANY_ATTEMPTS", "Too many wrong codes were entered. Try again in an hour.");
}

Refusal server_busy() {
  return refuse(503, "SERVER_BUSY", "The server is busy. Try again in a moment.");
}

// Runs `work` on the hashing pool; server_busy when the pool is full.
template <class Work>
Outcome<Done> on_hashing_pool(AuthContext& auth, Work&& work) {
  if (!auth.hashing.run(std::forward<Work>(work))) return server_busy();
  return Done{};
}

Outcome<std::string> hashed_password(AuthContext& auth, std::string_view password) {
  // A placeholder for the lambda to overwrite. The lambda writes through references to this frame,
  // so `run` must not return true before the work has finished.
  Result<std::string> hash = fail("not hashed");
  if (auto ran = on_hashing_pool(auth, [&] { hash = hash_password(password); }); !ran.ok()) return ran.refusal();
  if (!hash) return internal_failure(hash.error());
  return std::move(*hash);
}

// Whether `password` made `stored`; for no stored hash, the same time is
// spent and the answer is false.
Outcome<bool> password_checked(AuthContext& auth, std::string_view password, const std::string* stored) {
  bool matches = false;
  auto ran = on_hashing_pool(auth, [&] {
    if (stored) {
      matches = password_matches(password, *stored);
    } else {
      spend_password_check_time(password);
    }
  });
  if (!ran.ok()) return ran.refusal();
  return matches;
}

// Uses up the account's code of `purpose` when `code` is it and it is
// still valid; counts a wrong guess otherwise, against the code (void after
// kMaxCodeAttempts) and against the address and client.
Outcome<Done> redeem_code(AuthContext& auth, const Account& account, CodePurpose purpose, std::string_view code,
                          std::string_view client) {
  auto stored = auth.store.find_code(account.id, purpose);
  if (!stored.ok()) return internal_failure(stored.error());
  // Counted like a wrong code and like an unknown address in account_for_guess, so the limit
  // behaves the same in each case.
  if (!*stored) {
    auth.code_limit.record_wrong_guess(account.email, client, CodeLimit::Clock::now());
    return invalid_code();
  }
  // A code is already expired in the second that equals expires_at. This is tested before the
  // digest, so an expired code is removed without counting a wrong guess.
  if (now_seconds() >= (*stored)->expires_at) {
    if (auto s = auth.store.delete_code(account.id, purpose); !s) return internal_failure(s.error());
    return refuse(400, "CODE_EXPIRED", "The code has expired. Ask for a new code.");
  }
  if (!same_digest(code_digest(account.id, purpose, code), (*stored)->digest)) {
    auth.code_limit.record_wrong_guess(account.email, client, CodeLimit::Clock::now());
    // `attempts` does not yet include this guess, hence the + 1. With a limit of 5, for example, a
    // stored 4 makes this the last guess, and the code is deleted instead of counted up.
    const bool last_guess = (*stored)->attempts + 1 >= kMaxCodeAttempts;
    auto s = last_guess ? auth.store.delete_code(account.id, purpose) : auth.store.count_wrong_guess(account.id, purpose);
    if (!s) return internal_failure(s.error());
    return invalid_code();
  }
  // The code is deleted before success is reported, so a failed deletion refuses the request
  // rather than leaving a used code valid.
  if (auto s = auth.store.delete_code(account.id, purpose); !s) return internal_failure(s.error());
  return Done{};
}

// Has three results: a refusal when the lookup failed, an empty optional for no account, or the
// account.
Outcome<std::optional<Account>> find_account(AuthContext& auth, const std::string& email) {
  auto found = auth.store.find_by_email(email);
  if (!found.ok()) return internal_failure(found.error());
  return std::move(*found);
}

// The account whose code of `email` is guessed; refuses too_many_attempts
// before any lookup once the guesses are used up, and counts a guess at an
// unknown address as a wrong one.
Outcome<Account> account_for_guess(AuthContext& auth, const std::string& email, std::string_view client) {
  const auto now = CodeLimit::Clock::now();
  if (auth.code_limit.guesses_blocked(email, client, now)) return too_many_guesses();
  auto account = find_account(auth, email);
  if (!account.ok()) return account.refusal();
  if (!account.value()) {
    auth.code_limit.record_wrong_guess(email, client, now);
    return invalid_code();
  }
  return std::move(*account.value());
}

// Issues a code of `purpose` to `email` when its account can use one.
// Runs after the answer, so its failures are only logged.
void issue_code_if_usable(AuthContext& auth, const std::string& email, CodePurpose purpose) {
  auto account = find_account(auth, email);
  if (!account.ok() || !account.value()) return;  // a failed lookup was logged by internal_failure
  // Only verification codes depend on this flag; a reset code is also issued to an unverified
  // account.
  if (purpose == CodePurpose::Verify && account.value()->verified) return;
  (void)issue_code(auth, *account.value(), purpose);  // a failure was logged
}

}  // namespace

json profile_json(const Account& account) {
  return {{"id", account.id},
          {"email", account.email},
          {"name", account.name},
          {"email_verified", account.verified},
          {"created_at", account.created_at}};
}

// Input is checked first, then the address, then the issue limit, and only then is a password
// hashed, so a refused request costs no hash.
Outcome<std::string> register_account(AuthContext& auth, std::string_view email_text, std::string_view password,
                                      std::string_view name, std::string_view client) {
  const std::string email = normalised_email(email_text);
  if (!is_valid_email(email)) return refuse(400, "INVALID_EMAIL", "The e-mail address is not valid.");
  if (char_count(name) > kMaxNameCharacters) {
    return refuse(400, "INVALID_NAME",
                  "The name must be at most " + std::to_string(kMaxNameCharacters) + " characters long.");
  }
  if (auto weakness = password_weakness(password)) return refuse(400, "WEAK_PASSWORD", *weakness);

  auto existing = find_account(auth, email);
  if (!existing.ok()) return existing.refusal();
  // An unverified account does not count as taken; it goes on to receive another code.
  if (existing.value() && existing.value()->verified) {
    return refuse(409, "EMAIL_TAKEN", "An account with this e-mail address already exists.");
  }
  if (!auth.code_limit.take_issue(email, client, CodeLimit::Clock::now())) return too_many_codes();

  Account account;
  if (existing.value()) {
    // Not verified yet: the first registration's password stays, or anyone
    // could replace it before the owner enters the mailed code. The time
    // of a hash is spent all the same.
    account = std::move(*existing.value());
    if (auto spent = password_checked(auth, password, nullptr); !spent.ok()) return spent.refusal();
  } else {
    auto hash = hashed_password(auth, password);
    if (!hash.ok()) return hash.refusal();
    account = Account{new_uuid_v4(), email, std::string(name), std::move(hash.value()), false,
                      utc_timestamp(now_seconds())};
    // The account row must exist before issue_code, because codes.account_id refers to it.
    if (auto s = auth.store.add_account(account); !s) return internal_failure(s.error());
  }
  if (auto sent = issue_code(auth, account, CodePurpose::Verify); !sent.ok()) return sent.refusal();
  return email;
}

// Redeeming the code comes first, since it proves access to the mailbox; the flag and the tokens
// follow from it.
Outcome<SignIn> verify_email(AuthContext& auth, std::string_view email_text, std::string_view code,
                             std::string_view client) {
  auto account = account_for_guess(auth, normalised_email(email_text), client);
  if (!account.ok()) return account.refusal();
  Account& found = account.value();
  if (auto redeemed = redeem_code(auth, found, CodePurpose::Verify, code, client); !redeemed.ok()) {
    return redeemed.refusal();
  }
  if (auto s = auth.store.mark_verified(found.id); !s) return internal_failure(s.error());
  // Brings the copy in memory in line with the database, so the returned account shows as
  // verified.
  found.verified = true;
  auto tokens = issue_tokens(auth, found.id);
  if (!tokens.ok()) return tokens.refusal();
  return SignIn{std::move(tokens.value()), std::move(found)};
}

Outcome<SignIn> login(AuthContext& auth, std::string_view email_text, std::string_view password,
                      std::string_view client) {
  const std::string email = normalised_email(email_text);
  // One reading serves both the check and the recorded failure, so the failure is dated from
  // before the hash ran.
  const auto now = LoginLimit::Clock::now();
  if (auth.login_limit.blocked(email, client, now)) {
    return refuse(429, "TOO_MANY_ATTEMPTS", "Too many failed sign-in attempts. Try again in 15 minutes.");
  }
  auto account = find_account(auth, email);
  if (!account.ok()) return account.refusal();
  // Points into `account`, which must stay unchanged until the check is done. Null stands for an
  // unknown address and makes password_checked spend the time and answer false.
  const std::string* stored = account.value() ? &account.value()->password_hash : nullptr;
  auto matches = password_checked(auth, password, stored);
  if (!matches.ok()) return matches.refusal();
  // An unknown address always ends here, so the code below can rely on `account` holding a value.
  if (!matches.value()) {
    auth.login_limit.record_failure(email, client, now);
    return refuse(401, "INVALID_CREDENTIALS", "The e-mail address or password is incorrect.");
  }
  auth.login_limit.clear(email, client);
  Account& found = *account.value();
  // Tested only after the password matched, so the unverified state is told only to someone who
  // knows the password. The failure count has been cleared by then even though sign-in is refused.
  if (!found.verified) {
    return refuse(403, "EMAIL_NOT_VERIFIED", "Verify your e-mail address with its code before signing in.");
  }
  auto tokens = issue_tokens(auth, found.id);
  if (!tokens.ok()) return tokens.refusal();
  return SignIn{std::move(tokens.value()), std::move(found)};
}

Outcome<Done> send_new_code(AuthContext& auth, std::string_view email_text, CodePurpose purpose,
                            std::string_view client) {
  // Whether the address has an account is looked at only after the answer,
  // so that neither the answer nor its time tells.
  std::string email = normalised_email(email_text);
  // Counts against unknown addresses too; otherwise the 429 would show which addresses have
  // accounts.
  if (!auth.code_limit.take_issue(email, client, CodeLimit::Clock::now())) return too_many_codes();
  // The work runs after this function returns, so it owns its copy of the address. `auth` is
  // captured by reference and must outlive the queued work.
  if (!auth.mail.post([&auth, email = std::move(email), purpose] { issue_code_if_usable(auth, email, purpose); })) {
    return server_busy();
  }
  return Done{};
}

Outcome<Done> reset_password(AuthContext& auth, std::string_view email_text, std::string_view code,
                             std::string_view new_password, std::string_view client) {
  // Checked before the code is touched, so a weak password does not use up the code or a guess.
  if (auto weakness = password_weakness(new_password)) return refuse(400, "WEAK_PASSWORD", *weakness);
  const std::string email = normalised_email(email_text);
  auto account = account_for_guess(auth, email, client);
  if (!account.ok()) return account.refusal();
  const Account& found = account.value();
  if (auto redeemed = redeem_code(auth, found, CodePurpose::Reset, code, client); !redeemed.ok()) {
    return redeemed.refusal();
  }
  auto hash = hashed_password(auth, new_password);
  if (!hash.ok()) return hash.refusal();
  if (auto s = auth.store.set_password(found.id, hash.value()); !s) return internal_failure(s.error());
  // Ends sessions opened under the old password, so every device has to sign in again. The
  // verified flag is left alone: an unverified account still needs its verification code.
  if (auto s = auth.store.delete_tokens_of(found.id); !s) return internal_failure(s.error());
  // Failures with the old password no longer count, so the user can sign in at once with the new
  // one.
  auth.login_limit.clear(email, client);
  return Done{};
}

// The old token is removed before new ones are made, so presenting it twice yields one pair at
// most. Access tokens issued earlier keep working until they expire.
Outcome<TokenPair> refresh_tokens(AuthContext& auth, std::string_view refresh_token) {
  auto account_id = auth.store.take_refresh_token(token_digest(refresh_token), now_seconds());
  if (!account_id.ok()) return internal_failure(account_id.error());
  if (!*account_id) return invalid_token("refresh");
  return issue_tokens(auth, **account_id);
}

Outcome<Account> account_of_access_token(AuthContext& auth, std::string_view access_token) {
  // Asking for the Access kind means that a refresh token is refused here.
  auto account_id = auth.store.token_account(token_digest(access_token), TokenKind::Access, now_seconds());
  if (!account_id.ok()) return internal_failure(account_id.error());
  if (!*account_id) return invalid_token("access");
  auto account = auth.store.find_by_id(**account_id);
  if (!account.ok()) return internal_failure(account.error());
  // The two lookups take the lock separately, so the account can be gone by the second one; the
  // token then counts as invalid.
  if (!*account) return invalid_token("access");
  return std::move(**account);
}

}  // namespace wexo::server
