// The store's one connection to "teller_cache.db" and the lock around it.
//
// Every store operation is a plain synchronous function that takes the lock
// through db() before its first statement and keeps it until it returns. The
// lock is process-wide and not re-entrant: a store operation never calls
// another one that takes it; where one needs another's statements, the inner
// one takes the Connection as an argument.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "common/result.h"
#include "teller/cache/sqlite.h"

namespace wexo::teller::cache {

// An open database. Not thread-safe on its own: it is used only under the
// store's lock (or, for a connection a test opens itself, by one thread).
class Connection {
 public:
  explicit Connection(DatabaseHandle handle) : handle_(std::move(handle)) {}

  // Prepares one statement; fails with the engine's message.
  Result<Statement> prepare(std::string_view sql);
  // Runs statements that return no rows; fails with the engine's message.
  Status exec(const char* sql);

  std::string error() const;    // the engine's message for the last failure
  std::int64_t changes() const;  // rows changed by the last statement
  bool in_transaction() const;   // inside BEGIN ... COMMIT
  sqlite3* raw() const { return handle_.get(); }

 private:
  DatabaseHandle handle_;
};

// Opens (creating when missing) and migrates the store file at `file`: WAL,
// synchronous NORMAL, a 5,000 ms busy time-out, the schema and its
// migrations. Fails with "Failed to open teller cache DB: " or "Failed to
// create database tables: " followed by the engine's message. db() calls it
// once per process with "teller_cache.db" in the data directory; tests call
// it on files of their own.
Result<Connection> open_cache_database(const std::filesystem::path& file);

// "teller_cache.db" in the data directory: the file db() opens.
std::filesystem::path store_file();

// Opens the store now unless db() has tried already, and returns the outcome
// that db() gives from then on: ok, or the text with which every store
// operation fails. Thread-safe; does not take the store's lock.
Status open_store();

// The connection held under the store's lock; the lock goes with this object.
class LockedConnection {
 public:
  LockedConnection(LockedConnection&&) = default;
  LockedConnection& operator=(LockedConnection&&) = delete;
  ~LockedConnection();

  Connection& operator*() const { return *connection_; }
  Connection* operator->() const { return connection_; }

 private:
  friend Result<LockedConnection> db();
  LockedConnection(std::unique_lock<std::mutex> lock, Connection* connection);

  std::unique_lock<std::mutex> lock_;
  Connection* connection_;
  int exceptions_at_entry_;
};

// The store's connection, locked for the caller until the returned object
// goes. The first call of the process opens the database (once, even when
// several threads ask at the same moment); when that failed, this and every
// later call fail with the same text. Blocks while another operation holds
// the lock. Must not be called by a thread that holds it already.
Result<LockedConnection> db();

// A database transaction on `connection`: "BEGIN DEFERRED" when made,
// rolled back when it goes without a successful commit().
class Transaction {
 public:
  // Fails with the engine's message.
  static Result<Transaction> begin(Connection& connection);

  Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction() { rollback(); }

  // "COMMIT"; fails with the engine's message after rolling back.
  Status commit();
  // "ROLLBACK" when the connection is still inside the transaction.
  void rollback();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
};

}  // namespace wexo::teller::cache
