// The store's connection and its lock.
//
// Invariants (checked with assert where they can be):
//  1. The process has at most one store connection. It is opened by the
//     first db() call, exactly once (std::call_once), and never closed or
//     reopened; when the opening fails, its error text is kept and every
//     later db() fails with it. (The store's version is read on a second
//     connection, store_version.cc, which reads no table.)
//  2. The connection is used only by a thread that holds `store_mutex`
//     through a LockedConnection. Operations hold it from their first
//     statement to their return, so the statements of two operations never
//     interleave.
//  3. The lock is not re-entrant. db() asserts that the calling thread is
//     not the holder: a store operation that called another one taking the
//     lock would otherwise wait on itself for ever.
//  4. No database transaction outlives the hold that began it: releasing the
//     lock asserts that the connection is outside any transaction.
//  5. A holder that leaves by an exception marks the lock poisoned. The mark
//     stays; every later acquisition logs it and carries on with the
//     connection, whose transaction the Transaction guard has rolled back.
//  6. A hold in which the connection committed a write ends by letting go
//     of the kept values that the write made stale (store_version.h), after
//     the lock is released: a value being made waits for the lock, and
//     freeing a large list need not keep other operations waiting.
#include "teller/cache/connection.h"

#include <atomic>
#include <cassert>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "common/log.h"
#include "config/data_dir.h"
#include "teller/cache/schema.h"
#include "teller/cache/store_version.h"

namespace wexo::teller::cache {
namespace {

constexpr int kBusyTimeoutMs = 5000;

struct Store {
  std::once_flag opened;
  std::optional<Connection> connection;  // set once inside `opened`
  std::string open_error;                // set once inside `opened` when opening failed
  bool committed = false;                // guarded by store_mutex: a write was committed in this hold
};

Store& store() {
  static Store instance;
  return instance;
}

std::mutex store_mutex;
std::atomic<std::thread::id> holder{};  // the thread that holds store_mutex, for invariant 3
std::atomic<bool> poisoned{false};      // invariant 5

}  // namespace

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(handle_.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(error());
  }
  return Statement(stmt);
}

Status Connection::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(handle_.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  std::string text = message ? message : error();
  sqlite3_free(message);
  return fail(std::move(text));
}

std::string Connection::error() const { return sqlite3_errmsg(handle_.get()); }

std::int64_t Connection::changes() const { return sqlite3_changes64(handle_.get()); }

bool Connection::in_transaction() const { return sqlite3_get_autocommit(handle_.get()) == 0; }

Result<Connection> open_cache_database(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  // The store's lock serialises every use of the connection (invariant 2),
  // so the engine's own connection mutex is off: it would be taken again by
  // every call, each column read included.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  DatabaseHandle handle(raw);
  if (rc != SQLITE_OK) {
    return fail(std::string("Failed to open teller cache DB: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  Connection connection(std::move(handle));
  // A journal mode or synchronous setting that cannot be changed leaves the
  // previous one; the store works either way.
  (void)connection.exec("PRAGMA journal_mode=WAL");
  (void)connection.exec("PRAGMA synchronous=NORMAL");
  if (Status created = create_schema(connection); !created) {
    return fail("Failed to create database tables: " + created.error());
  }
  rebuild_budget_categories_if_old(connection);
  return connection;
}

LockedConnection::LockedConnection(std::unique_lock<std::mutex> lock, Connection* connection)
    : lock_(std::move(lock)), connection_(connection), exceptions_at_entry_(std::uncaught_exceptions()) {
  holder.store(std::this_thread::get_id());
}

LockedConnection::~LockedConnection() {
  if (!lock_.owns_lock()) return;  // moved from
  if (std::uncaught_exceptions() > exceptions_at_entry_) poisoned.store(true);
  assert(!connection_->in_transaction() && "a database transaction outlived its lock hold");
  holder.store(std::thread::id{});
  const bool committed = std::exchange(store().committed, false);
  lock_.unlock();
  if (committed) drop_stale_kept_values();  // invariant 6
}

std::filesystem::path store_file() { return config::data_dir() / "teller_cache.db"; }

namespace {

Store& opened_store() {
  Store& s = store();
  std::call_once(s.opened, [&s] {
    auto opened = open_cache_database(store_file());
    if (opened) {
      s.connection.emplace(std::move(opened).value());
      // Called inside each commit of a write (never of a read), under the
      // store's lock; a zero return lets the commit go on.
      sqlite3_commit_hook(
          s.connection->raw(),
          [](void* committed) {
            *static_cast<bool*>(committed) = true;
            return 0;
          },
          &s.committed);
    } else {
      s.open_error = opened.error();
    }
  });
  return s;
}

}  // namespace

Status open_store() {
  const Store& s = opened_store();
  if (!s.connection) return fail(s.open_error);
  return {};
}

Result<LockedConnection> db() {
  Store& s = opened_store();
  if (!s.connection) return fail(s.open_error);
  assert(holder.load() != std::this_thread::get_id() && "the store lock is not re-entrant");
  std::unique_lock lock(store_mutex);
  if (poisoned.load()) log::error("[TellerCache] Mutex was poisoned — recovering");
  return LockedConnection(std::move(lock), &*s.connection);
}

Result<Transaction> Transaction::begin(Connection& connection) {
  if (Status begun = connection.exec("BEGIN DEFERRED"); !begun) return std::move(begun).take_error();
  return Transaction(connection);
}

Status Transaction::commit() {
  if (Status committed = connection_->exec("COMMIT"); !committed) {
    rollback();
    return committed;
  }
  connection_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (!connection_) return;
  // A failed rollback leaves nothing more to do: the engine has then ended
  // the transaction itself.
  if (connection_->in_transaction()) (void)connection_->exec("ROLLBACK");
  connection_ = nullptr;
}

}  // namespace wexo::teller::cache
