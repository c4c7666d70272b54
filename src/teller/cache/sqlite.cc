#include "teller/cache/sqlite.h"

#include "teller/log.h"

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

int Statement::step() { return sqlite3_step(stmt_.get()); }

void Statement::reset() { sqlite3_reset(stmt_.get()); }

Status Statement::run() {
  int rc;
  while ((rc = step()) == SQLITE_ROW) {
  }
  if (rc == SQLITE_DONE) return {};
  return fail(error());
}

std::string Statement::error() const { return sqlite3_errmsg(sqlite3_db_handle(stmt_.get())); }

bool RowReader::expect(int column, int type, const char* wanted) {
  const int actual = sqlite3_column_type(stmt_, column);
  if (actual == type) return true;
  if (!error_) {
    const char* name = sqlite3_column_name(stmt_, column);
    error_ = "column " + std::to_string(column) + " (" + (name ? name : "?") + ") holds " + storage_class(actual) +
             ", not " + wanted;
  }
  return false;
}

std::string RowReader::text(int column) {
  if (!expect(column, SQLITE_TEXT, "text")) return {};
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t RowReader::integer(int column) {
  if (!expect(column, SQLITE_INTEGER, "an integer")) return 0;
  return sqlite3_column_int64(stmt_, column);
}

std::optional<std::int64_t> RowReader::integer_or_none(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(stmt_, column);
}

double RowReader::real(int column) {
  if (sqlite3_column_type(stmt_, column) == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, column));
  if (!expect(column, SQLITE_FLOAT, "a real number")) return 0;
  return sqlite3_column_double(stmt_, column);
}

std::optional<std::string> RowReader::text_or_null(int column) {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

void log_skipped_row(std::string_view error) {
  log::warn("[TellerCache] skipped row: " + std::string(error));
}

}  // namespace wexo::teller::cache
