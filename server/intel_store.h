// The community merchant profiles that signed-in users contributed, kept in
// the account server's database file (table intel_profiles) through a
// connection of their own.
//
// Invariants:
//   1. One row per contributor (account id) and merchant key: a newer
//      contribution of the same merchant by the same account replaces the
//      older one; different accounts keep their own rows.
//   2. Stamps are UTC "YYYY-MM-DDTHH:MM:SS", set by the server when a row is
//      written, so that they sort like the times they name.
//   3. One connection, guarded by one mutex; each operation is one unit.
// Every operation fails with the engine's message. Thread-safe.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "server/sqlite_db.h"

namespace wexo::server {

struct PooledProfile {
  std::string contributor_id;
  std::string merchant_key;
  json profile;  // the stored object
  std::string updated_at;
};

class IntelStore {
 public:
  // Opens `file` (the account database) and creates the table if missing.
  static Result<std::unique_ptr<IntelStore>> open(const std::filesystem::path& file);

  IntelStore(const IntelStore&) = delete;
  IntelStore& operator=(const IntelStore&) = delete;

  // Writes every profile of `profiles` (merchant key -> object) for
  // `contributor_id` stamped `stamp`, all or none.
  Status put(std::string_view contributor_id, const std::vector<std::pair<std::string, json>>& profiles,
             std::string_view stamp);

  // Every row stamped at or after `from` (the empty text: every row), oldest
  // first, then by contributor and key.
  Result<std::vector<PooledProfile>> stamped_since(std::string_view from);

 private:
  explicit IntelStore(Database db) : db_(std::move(db)) {}
  Status exec(const char* sql);

  std::mutex mutex_;
  Database db_;  // guarded by mutex_
};

}  // namespace wexo::server
