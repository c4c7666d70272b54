/*
 * Serves reading, replacing and deleting an account's bundle, and stores the bundles in a SQLite
 * table. Each handler first resolves the signed-in account and uses its id as the row's key, so
 * the request itself never names a row. A put goes through checked_bundle before it reaches the
 * store; a get parses the stored text again for its reply. The store's operations hold the mutex
 * from preparing the statement to reading its result, because they share one connection.
 */
#include "server/vault_bundles.h"

#include <chrono>

#include "server/auth_routes.h"
#include "server/json_body.h"
#include "server/replies.h"

namespace wexo::server {
namespace {

// The primary key on account_id is also the conflict target that the upsert in `put` needs.
constexpr const char* kBundleSchema =
    "CREATE TABLE IF NOT EXISTS vault_bundles ("
    "  account_id TEXT PRIMARY KEY,"
    "  bundle TEXT NOT NULL,"
    "  updated_at INTEGER NOT NULL)";

constexpr std::string_view kBundleDatabase = "Vault bundle database";

const Refusal kNoBundle = refuse(404, "NO_VAULT_BUNDLE", "No vault bundle is stored for this account.");

// The bundle's five members, each of its type; the bundle as it will be
// stored. The ciphertext stays opaque: only its owner's key opens it.
Outcome<std::string> checked_bundle(std::string_view body) {
  auto object = read_json_object(body);
  if (!object.ok()) return object.refusal();
  const json& b = object.value();
  for (const char* key : {"ciphertext", "nonce", "salt"}) {
    auto text = required_text(b, key);
    if (!text.ok()) return text.refusal();
  }
  // Presence is tested before type, because an end iterator must not be dereferenced. "synced_at"
  // may be negative or a fraction, while "version" must parse as an unsigned integer: 3 passes,
  // but -3, 3.0 and "3" are refused.
  const auto synced_at = b.find("synced_at");
  const auto version = b.find("version");
  if (synced_at == b.end() || !synced_at->is_number() || version == b.end() || !version->is_number_unsigned()) {
    return refuse(400, "invalid_request", "A vault bundle needs a number \"synced_at\" and an unsigned \"version\".");
  }
  // The whole object is written out, so members beyond the five checked are stored too; the
  // client's spacing is not.
  return b.dump();
}

Response get_bundle(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return refusal_reply(in.request, account.refusal());
  auto found = services.vault_bundles.find(account.value().id);
  // The result has two layers: the outer one fails when the database does, and the inner one is
  // empty when the account has no row, which is a 404.
  if (!found) return refusal_reply(in.request, internal_failure(found.error()));
  if (!*found) return refusal_reply(in.request, kNoBundle);
  // json::parse throws on malformed text; put_bundle keeps the rows readable by storing only what
  // checked_bundle dumped.
  return json_reply(in.request, json::parse(**found));
}

Response put_bundle(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return refusal_reply(in.request, account.refusal());
  // The body is looked at only after sign-in, so a request without an account gets that refusal
  // whatever it carries.
  auto bundle = checked_bundle(in.request.body());
  if (!bundle.ok()) return refusal_reply(in.request, bundle.refusal());
  if (Status stored = services.vault_bundles.put(account.value().id, bundle.value()); !stored) {
    return refusal_reply(in.request, internal_failure(stored.error()));
  }
  return json_reply(in.request, {{"status", "ok"}});
}

Response delete_bundle(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return refusal_reply(in.request, account.refusal());
  auto removed = services.vault_bundles.remove(account.value().id);
  if (!removed) return refusal_reply(in.request, internal_failure(removed.error()));
  // False means that no row was there, so repeating a successful delete gives 404.
  if (!*removed) return refusal_reply(in.request, kNoBundle);
  return json_reply(in.request, {{"status", "deleted"}});
}

}  // namespace

Result<std::unique_ptr<VaultBundleStore>> VaultBundleStore::open(const std::filesystem::path& file) {
  Result<Database> db = open_database(file, kBundleDatabase, kBundleSchema);
  if (!db) return std::move(db).take_error();
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<VaultBundleStore>(new VaultBundleStore(std::move(*db)));
}

Result<std::optional<std::string>> VaultBundleStore::find(std::string_view account_id) {
  std::lock_guard lock(mutex_);
  // Declared after the lock, so the statement is finalized while the mutex is still held.
  Statement stmt(db_.get(), kBundleDatabase, "SELECT bundle FROM vault_bundles WHERE account_id = ?", {account_id});
  const int rc = stmt.step();
  // account_id is unique, so one step settles it: done means no bundle, a row is the bundle, and
  // anything else is an error.
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return stmt.failure();
  return std::optional<std::string>(stmt.text(0));
}

Status VaultBundleStore::put(std::string_view account_id, std::string_view bundle_json) {
  std::lock_guard lock(mutex_);
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // For an account that already has a row, the insert becomes an update; "excluded" names the row
  // that was to be inserted, so text and time are replaced together.
  return Statement(db_.get(), kBundleDatabase,
                   "INSERT INTO vault_bundles (account_id, bundle, updated_at) VALUES (?, ?, ?) "
                   "ON CONFLICT (account_id) DO UPDATE SET bundle = excluded.bundle, updated_at = excluded.updated_at",
                   {account_id, bundle_json, now})
      .run();
}

Result<bool> VaultBundleStore::remove(std::string_view account_id) {
  std::lock_guard lock(mutex_);
  Statement removal(db_.get(), kBundleDatabase, "DELETE FROM vault_bundles WHERE account_id = ?", {account_id});
  if (Status removed = removal.run(); !removed) return std::move(removed).take_error();
  // sqlite3_changes reports the connection's latest change, so it must be read under the same lock
  // as the delete. Here it is 1 or 0.
  return sqlite3_changes(db_.get()) > 0;
}

std::vector<Route> vault_bundle_routes() {
  return {
      {http::verb::get, "/vault/sync", get_bundle},
      {http::verb::put, "/vault/sync", put_bundle},
      {http::verb::delete_, "/vault/sync", delete_bundle},
  };
}

}  // namespace wexo::server
