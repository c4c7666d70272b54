#include "server/intel_store.h"

namespace wexo::server {
namespace {

constexpr const char* kSchema = R"sql(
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

constexpr const char* kSince =
    "SELECT contributor_id, merchant_key, profile_json, updated_at FROM intel_profiles WHERE updated_at >= ?1 "
    "ORDER BY updated_at, contributor_id, merchant_key";

struct Finalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

Error engine_failure(sqlite3* db) { return fail(std::string("Intel database: ") + sqlite3_errmsg(db)); }

Result<Statement> prepare(sqlite3* db, const char* sql, std::initializer_list<std::string_view> texts) {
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

std::string column_text(sqlite3_stmt* stmt, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

}  // namespace

Result<std::unique_ptr<IntelStore>> IntelStore::open(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  std::unique_ptr<IntelStore> store(new IntelStore(raw));
  if (rc != SQLITE_OK) return engine_failure(raw);
  sqlite3_busy_timeout(raw, 5000);  // the accounts' connection writes to the same file
  if (Status made = store->exec(kSchema); !made) return std::move(made).take_error();
  return store;
}

Status IntelStore::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  std::string text = message ? message : sqlite3_errmsg(db_.get());
  sqlite3_free(message);
  return fail("Intel database: " + text);
}

Status IntelStore::put(std::string_view contributor_id, const std::vector<std::pair<std::string, json>>& profiles,
                       std::string_view stamp) {
  std::lock_guard lock(mutex_);
  if (Status begun = exec("BEGIN IMMEDIATE"); !begun) return begun;
  for (const auto& [key, profile] : profiles) {
    const std::string text = profile.dump(-1, ' ', false, json::error_handler_t::replace);
    Result<Statement> stmt = prepare(db_.get(), kUpsert, {contributor_id, key, text, stamp});
    if (!stmt || sqlite3_step(stmt->get()) != SQLITE_DONE) {
      Error failure = stmt ? engine_failure(db_.get()) : std::move(stmt).take_error();
      (void)exec("ROLLBACK");  // the failure above is what the caller sees
      return failure;
    }
  }
  return exec("COMMIT");
}

Result<std::vector<PooledProfile>> IntelStore::stamped_since(std::string_view from) {
  std::lock_guard lock(mutex_);
  Result<Statement> stmt = prepare(db_.get(), kSince, {from});
  if (!stmt) return std::move(stmt).take_error();
  std::vector<PooledProfile> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt->get())) == SQLITE_ROW) {
    sqlite3_stmt* s = stmt->get();
    json profile = json::parse(column_text(s, 2), nullptr, /*allow_exceptions=*/false);
    if (!profile.is_object()) continue;  // written by this server as an object; skipped if it was not
    rows.push_back({column_text(s, 0), column_text(s, 1), std::move(profile), column_text(s, 3)});
  }
  if (rc != SQLITE_DONE) return engine_failure(db_.get());
  return rows;
}

}  // namespace wexo::server
