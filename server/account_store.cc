/*
 * Keeps accounts, one-time codes and tokens in SQLite and turns each store operation into one
 * parameterised statement run under the mutex. `open` sets up the connection and creates or checks
 * the schema before the store is handed out, so it takes no lock. Lookups step a statement once
 * and give an empty optional for no row, which callers must keep apart from a failed result. Codes
 * are handed back even when expired, for the caller to judge, while token lookups compare the
 * expiry with the caller's `now`.
 */
#include "server/account_store.h"

#include <vector>

namespace wexo::server {
namespace {

constexpr const char* kAccountSchema = R"sql(
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  verified INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE codes (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  purpose TEXT NOT NULL,
  digest TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, purpose)
);
CREATE TABLE tokens (
  digest TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX tokens_by_account ON tokens(account_id);
PRAGMA user_version = 1;
)sql";

// These strings are stored in tokens.kind, and take_refresh_token spells 'refresh' out in its SQL;
// changing one here alone would leave existing rows unmatched.
std::string_view token_kind_name(TokenKind kind) { return kind == TokenKind::Access ? "access" : "refresh"; }

constexpr std::string_view kAccountDatabase = "Account database";

Status exec(sqlite3* db, const char* sql) { return exec_sql(db, kAccountDatabase, sql); }

// One step is enough because both callers filter on a unique column. The column numbers follow the
// order in kAccountColumns, so the two must change together.
Result<std::optional<Account>> one_account(Statement& stmt) {
  const int rc = stmt.step();
  if (rc == SQLITE_DONE) return std::optional<Account>();
  if (rc != SQLITE_ROW) return stmt.failure();
  return std::optional<Account>(Account{stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3),
                                        stmt.integer(4) != 0, stmt.text(5)});
}

Result<std::optional<std::string>> one_text(Statement& stmt) {
  const int rc = stmt.step();
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return stmt.failure();
  return std::optional<std::string>(stmt.text(0));
}

// Has no trailing space, so each caller's condition begins with one.
constexpr const char* kAccountColumns = "SELECT id, email, name, password_hash, verified, created_at FROM accounts";

}  // namespace

Result<std::unique_ptr<AccountStore>> AccountStore::open(const std::filesystem::path& file) {
  Result<Database> opened = open_database(file, kAccountDatabase, "");
  if (!opened) return std::move(opened).take_error();
  // The constructor is private, which rules out std::make_unique. From here the store owns the
  // connection, and `db` below only borrows it.
  std::unique_ptr<AccountStore> store(new AccountStore(std::move(*opened)));
  sqlite3* db = store->db_.get();
  if (auto s = exec(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"); !s) return std::move(s).take_error();

  Statement version(db, kAccountDatabase, "PRAGMA user_version", {});
  if (version.step() != SQLITE_ROW) return version.failure();
  const std::int64_t found = version.integer(0);
  // A new SQLite file reports user_version 0, which is taken to mean that no schema exists yet.
  if (found == 0) {
    // Tables and version number commit together, so a failure part-way leaves version 0 and a
    // later open starts the creation afresh.
    if (auto s = exec(db, (std::string("BEGIN;") + kAccountSchema + "COMMIT;").c_str()); !s) {
      (void)exec(db, "ROLLBACK");  // the failure above is the one to report
      return std::move(s).take_error();
    }
  } else if (found != kAccountSchemaVersion) {
    return fail("The account database " + file.string() + " has schema version " + std::to_string(found) +
                "; this server reads version " + std::to_string(kAccountSchemaVersion));
  }
  return store;
}

Result<std::optional<Account>> AccountStore::find_by_email(std::string_view email) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_.get(), kAccountDatabase, (std::string(kAccountColumns) + " WHERE email = ?").c_str(), {email});
  return one_account(stmt);
}

Result<std::optional<Account>> AccountStore::find_by_id(std::string_view id) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_.get(), kAccountDatabase, (std::string(kAccountColumns) + " WHERE id = ?").c_str(), {id});
  return one_account(stmt);
}

// The UNIQUE constraint on email decides between two registrations that both looked the address up
// before either inserted: the second insert fails.
Status AccountStore::add_account(const Account& a) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kAccountDatabase,
                   "INSERT INTO accounts (id, email, name, password_hash, verified, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?)",
                   {a.id, a.email, a.name, a.password_hash, std::int64_t{a.verified ? 1 : 0}, a.created_at})
      .run();
}

Status AccountStore::set_password(std::string_view id, std::string_view password_hash) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kAccountDatabase, "UPDATE accounts SET password_hash = ? WHERE id = ?",
                   {password_hash, id})
      .run();
}

Status AccountStore::mark_verified(std::string_view id) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kAccountDatabase, "UPDATE accounts SET verified = 1 WHERE id = ?", {id}).run();
}

// The upsert relies on the primary key (account_id, purpose). Replacing a code also resets its
// count, so a code with 3 wrong guesses gives way to one with 0. The account row must already
// exist because of the foreign key.
Status AccountStore::put_code(std::string_view account_id, CodePurpose purpose, std::string_view digest,
                              std::int64_t expires_at) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kAccountDatabase,
                   "INSERT INTO codes (account_id, purpose, digest, expires_at, attempts) VALUES (?, ?, ?, ?, 0) "
                   "ON CONFLICT (account_id, purpose) DO UPDATE SET digest = excluded.digest, "
                   "expires_at = excluded.expires_at, attempts = 0",
                   {account_id, purpose_name(purpose), digest, expires_at})
      .run();
}

Result<std::optional<StoredCode>> AccountStore::find_code(std::string_view account_id, CodePurpose purpose) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_.get(), kAccountDatabase,
                 "SELECT digest, expires_at, attempts FROM codes WHERE account_id = ? AND purpose = ?",
                 {account_id, purpose_name(purpose)});
  const int rc = stmt.step();
  if (rc == SQLITE_DONE) return std::optional<StoredCode>();
  if (rc != SQLITE_ROW) return stmt.failure();
  return std::optional<StoredCode>(
      StoredCode{stmt.text(0), stmt.integer(1), static_cast<int>(stmt.integer(2))});
}

// The addition happens in SQL rather than on a value read earlier, so guesses made at the same
// time are each counted.
Status AccountStore::count_wrong_guess(std::string_view account_id, CodePurpose purpose) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kAccountDatabase,
                   "UPDATE codes SET attempts = attempts + 1 WHERE account_id = ? AND purpose = ?",
                   {account_id, purpose_name(purpose)})
      .run();
}

Status AccountStore::delete_code(std::string_view account_id, CodePurpose purpose) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kAccountDatabase, "DELETE FROM codes WHERE account_id = ? AND purpose = ?",
                   {account_id, purpose_name(purpose)})
      .run();
}

Status AccountStore::add_token(std::string_view digest, std::string_view account_id, TokenKind kind,
                               std::int64_t expires_at) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kAccountDatabase,
                   "INSERT INTO tokens (digest, account_id, kind, expires_at) VALUES (?, ?, ?, ?)",
                   {digest, account_id, token_kind_name(kind), expires_at})
      .run();
}

// The expiry is exclusive: a token with expires_at 1000 is found at 999 but not at 1000. Unknown,
// expired and wrong-kind digests all give the same empty result.
Result<std::optional<std::string>> AccountStore::token_account(std::string_view digest, TokenKind kind,
                                                               std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_.get(), kAccountDatabase,
                 "SELECT account_id FROM tokens WHERE digest = ? AND kind = ? AND expires_at > ?",
                 {digest, token_kind_name(kind), now});
  return one_text(stmt);
}

// Finding and deleting are one statement, so of two requests with the same token only one gets the
// account.
Result<std::optional<std::string>> AccountStore::take_refresh_token(std::string_view digest, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_.get(), kAccountDatabase,
                 "DELETE FROM tokens WHERE digest = ? AND kind = 'refresh' RETURNING account_id, expires_at", {digest});
  const int rc = stmt.step();
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return stmt.failure();
  std::optional<std::string> account;
  // The row is deleted whether or not it has expired; an expired token just yields no account.
  if (stmt.integer(1) > now) account = stmt.text(0);
  // Step to the end so that the deletion completes before the statement goes.
  if (stmt.step() != SQLITE_DONE) return stmt.failure();
  return account;
}

// Covers access and refresh tokens alike, using the tokens_by_account index.
Status AccountStore::delete_tokens_of(std::string_view account_id) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kAccountDatabase, "DELETE FROM tokens WHERE account_id = ?", {account_id}).run();
}

}  // namespace wexo::server
