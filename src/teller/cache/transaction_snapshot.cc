#include "teller/cache/transaction_snapshot.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "teller/cache/connection.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

// The store's state as the engine counts it (see the header). Every part
// only grows while the process's one connection lives (connection.cc,
// invariant 1), so an equal version means no write in between.
struct StoreVersion {
  std::int64_t own_changes = 0;
  std::int64_t data_version = 0;
  std::int64_t schema_version = 0;
  bool operator==(const StoreVersion&) const = default;
};

Result<std::int64_t> pragma_integer(Connection& conn, const char* sql) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return std::move(stmt).take_error();
  if (stmt->step() != SQLITE_ROW) return fail(stmt->error());
  return sqlite3_column_int64(stmt->get(), 0);
}

Result<StoreVersion> read_store_version() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  StoreVersion version;
  version.own_changes = sqlite3_total_changes64((*conn)->raw());
  auto data = pragma_integer(**conn, "PRAGMA data_version");
  if (!data) return std::move(data).take_error();
  version.data_version = *data;
  auto schema = pragma_integer(**conn, "PRAGMA schema_version");
  if (!schema) return std::move(schema).take_error();
  version.schema_version = *schema;
  return version;
}

struct Snapshot {
  std::mutex mutex;
  std::optional<StoreVersion> version;  // guarded by mutex: the version read before `list`
  SharedTransactions list;              // guarded by mutex
};

Snapshot& snapshot() {
  static Snapshot instance;
  return instance;
}

}  // namespace

Result<SharedTransactions> shared_cached_transactions() {
  // The version is read before the rows, so the rows show at least every
  // write it counts; a write between the two reads moves the version past
  // the kept one, and the next call reads again.
  auto version = read_store_version();
  if (!version) return std::move(version).take_error();
  Snapshot& kept = snapshot();
  {
    std::lock_guard lock(kept.mutex);
    if (kept.version == *version) return kept.list;
  }
  auto txs = ensure_cached_transactions();
  if (!txs) return std::move(txs).take_error();
  auto list = std::make_shared<const std::vector<CachedTransaction>>(std::move(*txs));
  std::lock_guard lock(kept.mutex);
  kept.version = *version;
  kept.list = list;
  return SharedTransactions(std::move(list));
}

}  // namespace wexo::teller::cache
