// RAII handles over the SQLite C interface, the values bound to a
// statement's parameters, and the typed row reader that maps one result row
// to a record.
//
// Text is bound and read as UTF-8 bytes; every bound text or blob is copied
// by the engine, so a caller's string may go as soon as the bind returns.
// None of these types is thread-safe: the store's lock (cache/connection.h)
// guards every use.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/result.h"

namespace wexo::teller::cache {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

// The value for one statement parameter: a text, a blob, a 64-bit integer,
// a real number or NULL. It views the text or bytes it was made from, so it
// lives only for the call that binds it (the engine copies what it binds).
// A bool is refused: say 1 or 0.
class Parameter {
 public:
  Parameter(std::string_view text) : value_(text) {}
  Parameter(const std::string& text) : value_(std::string_view(text)) {}
  Parameter(const char* text) : value_(std::string_view(text)) {}
  Parameter(std::int64_t integer) : value_(integer) {}
  Parameter(int integer) : value_(std::int64_t{integer}) {}
  Parameter(double real) : value_(real) {}
  Parameter(std::nullopt_t) {}
  // The text, or NULL for nothing.
  Parameter(const std::optional<std::string>& text) {
    if (text) value_ = std::string_view(*text);
  }
  Parameter(bool) = delete;

  // `bytes` as a blob; an empty one stays an empty blob, not NULL.
  static Parameter blob(std::string_view bytes) {
    Parameter parameter(std::nullopt);
    parameter.value_ = Bytes{bytes};
    return parameter;
  }

 private:
  friend class Statement;
  struct Bytes {
    std::string_view data;
  };
  std::variant<std::monostate, std::int64_t, double, std::string_view, Bytes> value_;  // monostate: NULL
};

// The parameters of one statement in order: a braced list written as a
// call's argument (it lives until the end of the call's full expression, so
// a Parameters is never kept in a variable) or a vector kept by the caller.
class Parameters {
 public:
  Parameters() = default;
  Parameters(std::initializer_list<Parameter> values) : values_(values.begin(), values.size()) {}
  Parameters(const std::vector<Parameter>& values) : values_(values) {}

  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }

 private:
  std::span<const Parameter> values_;
};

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
  Status bind_null(int index);
  // An empty `bytes` stays an empty blob, not NULL.
  Status bind_blob(int index, std::string_view bytes);
  Status bind(int index, const Parameter& value);
  // Binds `values` in order from parameter `first` on; stops at the first
  // failure and fails with it.
  Status bind_all(Parameters values, int first = 1);

  // One step: SQLITE_ROW, SQLITE_DONE or an error code (see error()).
  int step();
  // Back to the start, bindings kept, ready to be bound and stepped again.
  void reset();
  // Steps to the end and fails with the engine's message on an error.
  Status run();
  // One more run of a prepared statement: reset(), bind_all(values, first),
  // then run(). Parameters before `first` keep their earlier bindings.
  Status run_with(Parameters values, int first = 1);

  // The engine's message for the last failure on this statement's connection.
  std::string error() const;
  sqlite3_stmt* get() const { return stmt_.get(); }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
  };
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

// Reads the columns of the row that a statement stands on. The row's first
// problem (a column of an unexpected type, or a value its getter cannot
// hold) is remembered, the getter answering an empty value, and `finish`
// then fails with its description, so that the reader leaves the row out.
class RowReader {
 public:
  explicit RowReader(sqlite3_stmt* stmt) : stmt_(stmt) {}

  // A column of storage class TEXT.
  std::string text(int column);
  // A column of storage class INTEGER.
  std::int64_t integer(int column);
  // A column of storage class INTEGER within the signed 32-bit range. A value
  // outside it reads as 0 and fails the row with "<column name> <value> is
  // outside the 32-bit range".
  std::int32_t int32(int column);
  // A column of storage class INTEGER, or nothing for any other class (no error).
  std::optional<std::int64_t> integer_or_none(int column) const;
  // A column of storage class REAL or INTEGER.
  double real(int column);
  // A column of storage class TEXT, or nothing for NULL.
  std::optional<std::string> text_or_null(int column);
  // The column's bytes whatever its storage class (none for NULL); for blobs.
  std::string blob(int column) const;

  template <class T>
  Result<T> finish(T value) const {
    if (error_) return fail(*error_);
    return value;
  }

 private:
  bool expect(int column, int type, const char* wanted);
  void fail_row(std::string error);

  sqlite3_stmt* stmt_;
  std::optional<std::string> error_;
};

// The text of column 0, for rows mapped to that one text.
inline Result<std::string> first_column_text(RowReader& row) { return row.finish(row.text(0)); }

// The type T of the Result<T> that a row mapper (RowReader& to Result<T>)
// gives.
template <class R>
struct ResultValue;
template <class T>
struct ResultValue<Result<T>> {
  using type = T;
};
template <class Map>
using Mapped = typename ResultValue<std::invoke_result_t<Map&, RowReader&>>::type;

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
