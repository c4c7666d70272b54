// The encrypted credential backups: one bundle per account, which the
// desktop encrypts under a key the server never sees. The server checks
// only the bundle's shape and hands it back as it was stored.
//
//   GET    /vault/sync   Authorization: Bearer TOKEN -> the bundle, or 404 "No vault bundle ..."
//   PUT    /vault/sync   the bundle {"ciphertext","nonce","salt","synced_at","version"} -> {"status": "ok"}
//   DELETE /vault/sync   -> {"status": "deleted"}, or 404 "No vault bundle ..."
//
// The bundles live in the table "vault_bundles" of the server's database
// file, reached through a connection of this store's own. Invariants:
//   1. One connection, guarded by one non-re-entrant mutex; no operation
//      calls another.
//   2. At most one bundle per account: a put replaces the earlier one.
// Every operation fails with the engine's message. Thread-safe.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "server/routes.h"
#include "server/sqlite_db.h"

namespace wexo::server {

class VaultBundleStore {
 public:
  // Opens the database at `file` (creating it when missing) and the table
  // when it is not there yet.
  static Result<std::unique_ptr<VaultBundleStore>> open(const std::filesystem::path& file);

  VaultBundleStore(const VaultBundleStore&) = delete;
  VaultBundleStore& operator=(const VaultBundleStore&) = delete;

  // The account's bundle as stored (compact JSON), or nothing.
  Result<std::optional<std::string>> find(std::string_view account_id);
  Status put(std::string_view account_id, std::string_view bundle_json);
  // True when there was a bundle to remove.
  Result<bool> remove(std::string_view account_id);

 private:
  explicit VaultBundleStore(Database db) : db_(std::move(db)) {}

  std::mutex mutex_;
  Database db_;  // guarded by mutex_
};

std::vector<Route> vault_bundle_routes();

}  // namespace wexo::server
