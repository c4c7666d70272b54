/*
 * Carries values into SQLite statements and reads typed values back out of result rows. `bind`
 * picks a binder by the alternative a Parameter holds, and each binder turns the engine's code
 * into a Status. `run` then steps to the end, while readers step row by row and put a RowReader on
 * each row. Its getters check the storage class and remember only the row's first problem, so a
 * mapper can read all its columns and ask `finish` once.
 */
#include "teller/cache/sqlite.h"

#include <limits>

#include "common/log.h"

namespace wexo::teller::cache {
namespace {

Status bound(int rc, sqlite3_stmt* stmt) {
  if (rc == SQLITE_OK) return {};
  return fail(sqlite3_errmsg(sqlite3_db_handle(stmt)));
}

const char* storage_class(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
  }
}

}  // namespace

Status Statement::bind_text(int index, std::string_view value) {
  return bound(sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
               stmt_.get());
}

Status Statement::bind_int(int index, std::int64_t value) {
  return bound(sqlite3_bind_int64(stmt_.get(), index, value), stmt_.get());
}

Status Statement::bind_real(int index, double value) {
  return bound(sqlite3_bind_double(stmt_.get(), index, value), stmt_.get());
}

Status Statement::bind_null(int index) { return bound(sqlite3_bind_null(stmt_.get(), index), stmt_.get()); }

Status Statement::bind_blob(int index, std::string_view bytes) {
  // The engine binds a null pointer as NULL, so an empty value goes as a zero-length blob.
  const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_.get(), index, 0)
                               : sqlite3_bind_blob64(stmt_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  return bound(rc, stmt_.get());
}

// std::visit chooses the overload by the alternative held. Bytes is a type of its own, so a blob
// is not bound as text although both carry a string_view.
Status Statement::bind(int index, const Parameter& value) {
  struct Binder {
    Statement& stmt;
    int index;
    Status operator()(std::monostate) const { return stmt.bind_null(index); }
    Status operator()(std::int64_t integer) const { return stmt.bind_int(index, integer); }
    Status operator()(double real) const { return stmt.bind_real(index, real); }
    Status operator()(std::string_view text) const { return stmt.bind_text(index, text); }
    Status operator()(Parameter::Bytes bytes) const { return stmt.bind_blob(index, bytes.data); }
  };
  return std::visit(Binder{*this, index}, value.value_);
}

Status Statement::bind_all(Parameters values, int first) {
  // With `first` = 2, three values go to ?2, ?3 and ?4. After a failure the values before it stay
  // bound.
  int index = first;
  for (const Parameter& value : values) {
    if (Status bound = bind(index++, value); !bound) return bound;
  }
  return {};
}

int Statement::step() { return sqlite3_step(stmt_.get()); }

// The return code is dropped because sqlite3_reset repeats the error of the last step, which
// `step` has already returned.
void Statement::reset() { sqlite3_reset(stmt_.get()); }

Status Statement::run() {
  int rc;
  // Rows are stepped past unread, so a statement that yields some still runs to its end.
  while ((rc = step()) == SQLITE_ROW) {
  }
  if (rc == SQLITE_DONE) return {};
  return fail(error());
}

Status Statement::run_with(Parameters values, int first) {
  // The engine refuses new bindings on a statement that was stepped and not reset, so this comes
  // before bind_all.
  reset();
  if (Status bound = bind_all(values, first); !bound) return bound;
  return run();
}

std::string Statement::error() const { return sqlite3_errmsg(sqlite3_db_handle(stmt_.get())); }

// Only the row's first problem is kept: it is the one `finish` reports.
void RowReader::fail_row(std::string error) {
  if (!error_) error_ = std::move(error);
}

bool RowReader::expect(int column, int type, const char* wanted) {
  // Asked before any value is fetched: sqlite3_column_text and its like may convert the value,
  // after which the reported type is undefined.
  const int actual = sqlite3_column_type(stmt_, column);
  if (actual == type) return true;
  if (!error_) {
    const char* name = sqlite3_column_name(stmt_, column);
    // Reads for example "column 2 (amount) holds text, not a real number".
    fail_row("column " + std::to_string(column) + " (" + (name ? name : "?") + ") holds " + storage_class(actual) +
             ", not " + wanted);
  }
  return false;
}

std::string RowReader::text(int column) {
  if (!expect(column, SQLITE_TEXT, "text")) return {};
  // Text first, then its size: the size then counts the UTF-8 bytes just returned, and the
  // explicit length keeps embedded NULs.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t RowReader::integer(int column) {
  if (!expect(column, SQLITE_INTEGER, "an integer")) return 0;
  return sqlite3_column_int64(stmt_, column);
}

std::int32_t RowReader::int32(int column) {
  // A wrong storage class gives 0 here, which passes the range test, so the class error stands.
  // 2147483648, one above the maximum, fails the row.
  const std::int64_t value = integer(column);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    const char* name = sqlite3_column_name(stmt_, column);
    fail_row(std::string(name ? name : "?") + " " + std::to_string(value) + " is outside the 32-bit range");
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<std::int64_t> RowReader::integer_or_none(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(stmt_, column);
}

double RowReader::real(int column) {
  // An amount stored as the integer 12 reads as 12.0; beyond 2^53 the conversion may round.
  if (sqlite3_column_type(stmt_, column) == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, column));
  if (!expect(column, SQLITE_FLOAT, "a real number")) return 0;
  return sqlite3_column_double(stmt_, column);
}

std::optional<std::string> RowReader::text_or_null(int column) {
  // Only NULL is excused; an integer or blob still fails the row through `text`.
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

std::string RowReader::blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  // The engine gives a null pointer for a zero-length blob as well as for NULL, so both read as
  // empty.
  return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

void log_skipped_row(std::string_view error) {
  log::warn("[TellerCache] skipped row: " + std::string(error));
}

}  // namespace wexo::teller::cache
