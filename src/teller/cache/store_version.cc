#include "teller/cache/store_version.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

constexpr int kBusyTimeoutMs = 5000;  // as the store's own connection waits

// A second connection to the store's file that reads nothing but its
// PRAGMA data_version. Every commit of another connection moves that number:
// the store's own connection's (each hold of the store's lock ends outside any
// transaction, so a hold's writes are committed by the time it releases the
// lock), those of other processes, and the schema's changes. Reading it takes
// neither the store's lock nor waits for a writer, so a reader whose kept value
// is current answers while a long analysis holds the store.
struct Watcher {
  std::once_flag opened;
  std::optional<Connection> connection;  // set once inside `opened`
  std::string open_error;                // set once inside `opened` when opening failed
  std::mutex mutex;                      // guards every use of `connection`
};

Watcher& watcher() {
  static Watcher instance;
  return instance;
}

Status open_watcher(Watcher& w) {
  // The store's own opening creates the file and sets its journal mode.
  if (Status store = open_store(); !store.ok()) return store;
  std::call_once(w.opened, [&w] {
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(store_file().c_str(), &raw, flags, nullptr);
    DatabaseHandle handle(raw);
    if (rc != SQLITE_OK) {
      w.open_error = std::string("Failed to open teller cache DB: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
      return;
    }
    // Outside WAL mode a commit of the store's connection briefly locks readers out.
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    w.connection.emplace(std::move(handle));
  });
  if (!w.connection) return fail(w.open_error);
  return {};
}

// The kept values of the process. A value is listed for its whole life, so
// the list never points at a value that is gone.
struct KeptValues {
  std::mutex mutex;
  std::vector<KeptValue*> values;  // guarded by mutex
};

KeptValues& kept_values() {
  // Made before the first value is listed, so it outlives every value.
  static KeptValues instance;
  return instance;
}

thread_local int values_being_made = 0;  // on this thread, by KeptValue::Making

}  // namespace

KeptValue::KeptValue() {
  KeptValues& kept = kept_values();
  std::lock_guard lock(kept.mutex);
  kept.values.push_back(this);
}

KeptValue::~KeptValue() {
  KeptValues& kept = kept_values();
  std::lock_guard lock(kept.mutex);
  std::erase(kept.values, this);
}

KeptValue::Making::Making() { ++values_being_made; }

KeptValue::Making::~Making() { --values_being_made; }

void drop_stale_kept_values() {
  if (values_being_made > 0) return;
  auto version = read_store_version();
  const std::optional<StoreVersion> now = version ? std::optional(*version) : std::nullopt;
  KeptValues& kept = kept_values();
  std::lock_guard lock(kept.mutex);
  for (KeptValue* value : kept.values) value->drop_unless_at(now);
}

Result<StoreVersion> read_store_version() {
  Watcher& w = watcher();
  if (Status opened = open_watcher(w); !opened.ok()) return std::move(opened).take_error();
  std::lock_guard lock(w.mutex);
  auto stmt = w.connection->prepare("PRAGMA data_version");
  if (!stmt) return std::move(stmt).take_error();
  if (stmt->step() != SQLITE_ROW) return fail(stmt->error());
  return StoreVersion{sqlite3_column_int64(stmt->get(), 0)};
}

}  // namespace wexo::teller::cache
