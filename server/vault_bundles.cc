#include "server/vault_bundles.h"

#include <chrono>

#include "server/auth_routes.h"
#include "server/json_body.h"
#include "server/replies.h"

namespace wexo::server {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS vault_bundles ("
    "  account_id TEXT PRIMARY KEY,"
    "  bundle TEXT NOT NULL,"
    "  updated_at INTEGER NOT NULL)";

struct Finalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

Error engine_failure(sqlite3* db) { return fail(std::string("Vault bundle database: ") + sqlite3_errmsg(db)); }

// `sql` prepared with its text parameters bound in order.
Result<Statement> prepared(sqlite3* db, const char* sql, std::initializer_list<std::string_view> texts) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return engine_failure(db);
  Statement stmt(raw);
  int index = 1;
  for (const std::string_view text : texts) {
    if (sqlite3_bind_text(raw, index++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
      return engine_failure(db);
    }
  }
  return stmt;
}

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
  const auto synced_at = b.find("synced_at");
  const auto version = b.find("version");
  if (synced_at == b.end() || !synced_at->is_number() || version == b.end() || !version->is_number_unsigned()) {
    return refuse(400, "invalid_request", "A vault bundle needs a number \"synced_at\" and an unsigned \"version\".");
  }
  return b.dump();
}

Response get_bundle(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return refusal_reply(in.request, account.refusal());
  auto found = services.vault_bundles.find(account.value().id);
  if (!found) return refusal_reply(in.request, internal_failure(found.error()));
  if (!*found) return refusal_reply(in.request, kNoBundle);
  return json_reply(in.request, json::parse(**found));
}

Response put_bundle(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return refusal_reply(in.request, account.refusal());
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
  if (!*removed) return refusal_reply(in.request, kNoBundle);
  return json_reply(in.request, {{"status", "deleted"}});
}

}  // namespace

Result<std::unique_ptr<VaultBundleStore>> VaultBundleStore::open(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  std::unique_ptr<VaultBundleStore> store(new VaultBundleStore(raw));
  if (rc != SQLITE_OK) return fail("Cannot open " + file.string() + ": " + sqlite3_errmsg(raw));
  sqlite3_busy_timeout(raw, 5000);
  if (sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return engine_failure(raw);
  return store;
}

Result<std::optional<std::string>> VaultBundleStore::find(std::string_view account_id) {
  std::lock_guard lock(mutex_);
  auto stmt = prepared(db_.get(), "SELECT bundle FROM vault_bundles WHERE account_id = ?", {account_id});
  if (!stmt) return std::move(stmt).take_error();
  const int rc = sqlite3_step(stmt->get());
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return engine_failure(db_.get());
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), 0));
  return std::optional<std::string>(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt->get(), 0))));
}

Status VaultBundleStore::put(std::string_view account_id, std::string_view bundle_json) {
  std::lock_guard lock(mutex_);
  const std::string now = std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  auto stmt =
      prepared(db_.get(),
               "INSERT INTO vault_bundles (account_id, bundle, updated_at) VALUES (?, ?, CAST(? AS INTEGER)) "
               "ON CONFLICT (account_id) DO UPDATE SET bundle = excluded.bundle, updated_at = excluded.updated_at",
               {account_id, bundle_json, now});
  if (!stmt) return std::move(stmt).take_error();
  if (sqlite3_step(stmt->get()) != SQLITE_DONE) return engine_failure(db_.get());
  return {};
}

Result<bool> VaultBundleStore::remove(std::string_view account_id) {
  std::lock_guard lock(mutex_);
  auto stmt = prepared(db_.get(), "DELETE FROM vault_bundles WHERE account_id = ?", {account_id});
  if (!stmt) return std::move(stmt).take_error();
  if (sqlite3_step(stmt->get()) != SQLITE_DONE) return engine_failure(db_.get());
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
