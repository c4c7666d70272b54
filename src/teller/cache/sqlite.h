// RAII handles over the SQLite C interface, and the typed row reader that
// maps one result row to a record.
//
// Text is bound and read as UTF-8 bytes; every bound text is copied by the
// engine, so a caller's string may go as soon as the bind returns. None of
// these types is thread-safe: the store's lock (cache/connection.h) guards
// every use.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::teller::cache {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

// One prepared statement, finalized when it goes.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}

  // Binders take the parameter's number, counted from 1. They fail with the
  // engine's message.
  Status bind_text(int index, std::string_view value);
  Status bind_int(int index, std::int64_t value);
  Status bind_real(int index, double value);

  // One step: SQLITE_ROW, SQLITE_DONE or an error code (see error()).
  int step();
  // Back to the start, bindings kept, ready to be bound and stepped again.
  void reset();
  // Steps to the end and fails with the engine's message on an error.
  Status run();

  // The engine's message for the last failure on this statement's connection.
  std::string error() const;
  sqlite3_stmt* get() const { return stmt_.get(); }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
  };
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

// Reads the columns of the row that a statement stands on. The first column
// of an unexpected type is remembered (its getter answers an empty value)
// and `finish` then fails with its description, so that the reader leaves
// the row out.
class RowReader {
 public:
  explicit RowReader(sqlite3_stmt* stmt) : stmt_(stmt) {}

  // A column of storage class TEXT.
  std::string text(int column);
  // A column of storage class INTEGER.
  std::int64_t integer(int column);
  // A column of storage class INTEGER, or nothing for any other class (no error).
  std::optional<std::int64_t> integer_or_none(int column) const;
  // A column of storage class REAL or INTEGER.
  double real(int column);
  // A column of storage class TEXT, or nothing for NULL.
  std::optional<std::string> text_or_null(int column);

  template <class T>
  Result<T> finish(T value) const {
    if (error_) return fail(*error_);
    return value;
  }

 private:
  bool expect(int column, int type, const char* wanted);

  sqlite3_stmt* stmt_;
  std::optional<std::string> error_;
};

// Logs "[TellerCache] skipped row: " followed by `error`.
void log_skipped_row(std::string_view error);

// The readers' rule for a row that could not be mapped: the value unchanged,
// or nothing after logging the skipped row.
template <class T>
std::optional<T> log_row_err(Result<T> mapped) {
  if (mapped.ok()) return std::move(mapped).value();
  log_skipped_row(mapped.error());
  return std::nullopt;
}

// Steps `stmt` through its rows: maps each with `map` (RowReader& to
// Result<T>) and hands every mapped value to `take`. A row that cannot be
// mapped is skipped through log_row_err; an error while stepping is logged
// the same way and ends the reading, keeping the rows taken before it.
template <class Map, class Take>
void read_rows(Statement& stmt, Map&& map, Take&& take) {
  for (;;) {
    const int rc = stmt.step();
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) {
      log_skipped_row(stmt.error());
      return;
    }
    RowReader row(stmt.get());
    auto mapped = map(row);
    if (mapped.ok()) {
      take(std::move(mapped).value());
    } else {
      log_skipped_row(mapped.error());
    }
  }
}

}  // namespace wexo::teller::cache
