// The account server's database: one SQLite file holding the accounts, the
// live one-time codes (as digests) and the issued tokens (as digests).
//
// Invariants:
//   1. One connection, guarded by one non-re-entrant mutex; no operation of
//      the store calls another, so each runs as one unit under the lock.
//   2. An e-mail address is stored in the normalised form that the caller
//      gives (see auth.h); two accounts never share it.
//   3. At most one code per account and purpose: a new code replaces the old.
//   4. Neither a code nor a token is stored in the clear, only its digest.
// Times are seconds since the Unix epoch (UTC). Every operation fails with
// the engine's message. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "server/codes.h"
#include "server/sqlite_db.h"

namespace wexo::server {

inline constexpr int kAccountSchemaVersion = 1;

struct Account {
  std::string id;  // a UUID, stable for the account's life
  std::string email;
  std::string name;
  std::string password_hash;  // passwords.h's stored form
  bool verified = false;
  std::string created_at;  // "YYYY-MM-DDTHH:MM:SSZ"
};

struct StoredCode {
  std::string digest;
  std::int64_t expires_at = 0;
  int attempts = 0;  // wrong guesses so far
};

enum class TokenKind { Access, Refresh };

class AccountStore {
 public:
  // Opens (creating when missing) the database at `file`, in WAL mode, and
  // brings its schema to kAccountSchemaVersion. Fails for a file that is not
  // a database or whose schema is newer than this server's.
  static Result<std::unique_ptr<AccountStore>> open(const std::filesystem::path& file);

  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  Result<std::optional<Account>> find_by_email(std::string_view email);
  Result<std::optional<Account>> find_by_id(std::string_view id);

  // Adds `account`; fails when its e-mail address is taken.
  Status add_account(const Account& account);
  Status set_password(std::string_view id, std::string_view password_hash);
  Status mark_verified(std::string_view id);

  // Stores the account's code of `purpose`, replacing any earlier one.
  Status put_code(std::string_view account_id, CodePurpose purpose, std::string_view digest,
                  std::int64_t expires_at);
  Result<std::optional<StoredCode>> find_code(std::string_view account_id, CodePurpose purpose);
  // Counts one wrong guess of the account's code of `purpose`.
  Status count_wrong_guess(std::string_view account_id, CodePurpose purpose);
  Status delete_code(std::string_view account_id, CodePurpose purpose);

  Status add_token(std::string_view digest, std::string_view account_id, TokenKind kind, std::int64_t expires_at);
  // The account of the token with `digest` of `kind` that is still valid at
  // `now`, or nothing.
  Result<std::optional<std::string>> token_account(std::string_view digest, TokenKind kind, std::int64_t now);
  // Removes the refresh token with `digest` and gives its account when it
  // was still valid at `now`: a refresh token serves once.
  Result<std::optional<std::string>> take_refresh_token(std::string_view digest, std::int64_t now);
  // Revokes every token of the account.
  Status delete_tokens_of(std::string_view account_id);

 private:
  explicit AccountStore(Database db) : db_(std::move(db)) {}

  std::mutex mutex_;
  Database db_;  // guarded by mutex_
};

}  // namespace wexo::server
