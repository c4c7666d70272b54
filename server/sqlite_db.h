// The account server's SQLite plumbing, shared by every store that keeps
// its rows in the server's database file: opening a connection, running a
// script, and one prepared statement with its parameters bound.
//
// Each store has a connection of its own to the same file and guards it with
// its own mutex; these helpers take no lock. Every failure carries the
// store's label ("Account database", ...) and the engine's message.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"

namespace wexo::server {

// The current time in seconds since the Unix epoch: the form of the stores'
// time columns.
std::int64_t now_seconds();

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

// Opens `file` read-write (creating it when missing) in serialized mode,
// waits up to five seconds for the other stores' connections to the same
// file, and runs `schema` (statements that create what is missing). Fails
// with "Cannot open FILE: MESSAGE" or "LABEL: MESSAGE".
Result<Database> open_database(const std::filesystem::path& file, std::string_view label, const char* schema);

// Runs `sql` (one or more statements). Fails with "LABEL: MESSAGE".
Status exec_sql(sqlite3* db, std::string_view label, const char* sql);

// "LABEL: " followed by the connection's last message.
Error database_failure(sqlite3* db, std::string_view label);

// A parameter: a text, an integer, or SQL NULL.
using SqlValue = std::variant<std::string_view, std::int64_t, std::nullptr_t>;

// One prepared statement with its parameters bound as ?1, ?2, ...,
// finalized when it goes. A statement that could not be prepared or bound
// fails at its first step.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view label, const char* sql, std::initializer_list<SqlValue> values);

  // SQLITE_ROW, SQLITE_DONE, or an error code.
  int step();
  // Steps once; fails unless the statement gave a row or finished.
  Status run();

  std::string text(int column) const;
  std::int64_t integer(int column) const;
  bool is_null(int column) const;

  // "LABEL: " followed by the engine's last message.
  Error failure() const { return database_failure(db_, label_); }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
  };
  sqlite3* db_;
  std::string_view label_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
  bool ok_ = false;
};

}  // namespace wexo::server
