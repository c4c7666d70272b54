/*
 * Keeps contributed profiles in an SQLite table, each as JSON text. put writes a batch in one
 * transaction, and stamped_since reads rows back in stamp order. Both hold the mutex for their
 * whole run: they share one connection, on which a read in between would see a half-written batch.
 */
#include "server/intel_store.h"

namespace wexo::server {
namespace {

// Leaves an existing table as it is, so a column added here would not reach a database already
// created.
constexpr const char* kIntelSchema = R"sql(
CREATE TABLE IF NOT EXISTS intel_profiles (
  contributor_id TEXT NOT NULL,
  merchant_key TEXT NOT NULL,
  profile_json TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (contributor_id, merchant_key)
);
CREATE INDEX IF NOT EXISTS intel_profiles_by_stamp ON intel_profiles(updated_at);
)sql";

constexpr const char* kUpsert =
    "INSERT INTO intel_profiles (contributor_id, merchant_key, profile_json, updated_at) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(contributor_id, merchant_key) DO UPDATE SET profile_json = excluded.profile_json, "
    "updated_at = excluded.updated_at";

// stamped_since reads these columns by position, so their order must match.
constexpr const char* kSince =
    "SELECT contributor_id, merchant_key, profile_json, updated_at FROM intel_profiles WHERE updated_at >= ?1 "
    "ORDER BY updated_at, contributor_id, merchant_key";

constexpr std::string_view kIntelDatabase = "Intel database";

}  // namespace

Result<std::unique_ptr<IntelStore>> IntelStore::open(const std::filesystem::path& file) {
  Result<Database> db = open_database(file, kIntelDatabase, kIntelSchema);
  if (!db) return std::move(db).take_error();
  return std::unique_ptr<IntelStore>(new IntelStore(std::move(*db)));
}

Status IntelStore::exec(const char* sql) { return exec_sql(db_.get(), kIntelDatabase, sql); }

Status IntelStore::put(std::string_view contributor_id, const std::vector<std::pair<std::string, json>>& profiles,
                       std::string_view stamp) {
  std::lock_guard lock(mutex_);
  // Takes the write lock at once, so a competing writer is met here and not after some rows are
  // written.
  if (Status begun = exec("BEGIN IMMEDIATE"); !begun) return begun;
  for (const auto& [key, profile] : profiles) {
    const std::string text = profile.dump(-1, ' ', false, json::error_handler_t::replace);
    Statement upsert(db_.get(), kIntelDatabase, kUpsert, {contributor_id, key, text, stamp});
    if (upsert.step() != SQLITE_DONE) {
      // Read before the rollback, which runs on the same connection and can replace its last
      // error.
      Error failure = upsert.failure();
      (void)exec("ROLLBACK");  // the failure above is what the caller sees
      return failure;
    }
  }
  return exec("COMMIT");
}

Result<std::vector<PooledProfile>> IntelStore::stamped_since(std::string_view from) {
  std::lock_guard lock(mutex_);
  Statement since(db_.get(), kIntelDatabase, kSince, {from});
  std::vector<PooledProfile> rows;
  int rc = SQLITE_ROW;
  while ((rc = since.step()) == SQLITE_ROW) {
    json profile = json::parse(since.text(2), nullptr, /*allow_exceptions=*/false);
    if (!profile.is_object()) continue;  // written by this server as an object; skipped if it was not
    rows.push_back({since.text(0), since.text(1), std::move(profile), since.text(3)});
  }
  // Any other code means the read broke off; the rows so far are dropped rather than passed on as
  // a full answer.
  if (rc != SQLITE_DONE) return since.failure();
  return rows;
}

}  // namespace wexo::server
