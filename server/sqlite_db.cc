/*
 * Wraps SQLite's C calls so that handles are owned and failures come back as labelled errors.
 * Statement prepares and binds in its constructor, records in ok_ whether that worked, and reports
 * a failure only when stepped. The column readers are for use after a step that gave SQLITE_ROW.
 * Error texts are read from the connection, so they must be fetched before another call on it
 * replaces them.
 */
#include "server/sqlite_db.h"

#include <chrono>

namespace wexo::server {

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Error database_failure(sqlite3* db, std::string_view label) {
  return fail(std::string(label) + ": " + sqlite3_errmsg(db));
}

Result<Database> open_database(const std::filesystem::path& file, std::string_view label, const char* schema) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  Database db(raw);  // closed on every path, also when the open failed
  // `db` owns the handle by now but has not closed it yet, so its message can still be read.
  if (rc != SQLITE_OK) return fail("Cannot open " + file.string() + ": " + sqlite3_errmsg(raw));
  // Set before the schema runs, since that may already meet a lock held by another connection.
  sqlite3_busy_timeout(raw, 5000);
  if (Status made = exec_sql(raw, label, schema); !made) return std::move(made).take_error();
  return db;
}

Status exec_sql(sqlite3* db, std::string_view label, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  // The message is allocated by sqlite3_exec, so it is copied before it is freed; sqlite3_free
  // accepts null.
  std::string text = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return fail(std::string(label) + ": " + text);
}

Statement::Statement(sqlite3* db, std::string_view label, const char* sql, std::initializer_list<SqlValue> values)
    : db_(db), label_(label) {
  sqlite3_stmt* raw = nullptr;
  ok_ = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) == SQLITE_OK;
  stmt_.reset(raw);
  int index = 1;
  for (const SqlValue& value : values) {
    // Stops at the first failure, so that no later bind replaces the connection's message.
    if (!ok_) break;
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::int64_t>(value)) {
      rc = sqlite3_bind_int64(raw, index, std::get<std::int64_t>(value));
    } else if (std::holds_alternative<std::nullptr_t>(value)) {
      rc = sqlite3_bind_null(raw, index);
    } else {
      const std::string_view text = std::get<std::string_view>(value);
      // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view need not outlive the
      // constructor.
      rc = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    ok_ = rc == SQLITE_OK;
    ++index;
  }
}

int Statement::step() { return ok_ ? sqlite3_step(stmt_.get()) : SQLITE_ERROR; }

Status Statement::run() {
  const int rc = step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return failure();
  return {};
}

std::string Statement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
  // The byte count is asked for after the text, so it fits the converted form, and it keeps
  // embedded zero bytes. NULL gives an empty string; is_null tells the two apart.
  return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)))
               : std::string();
}

// A NULL column reads as 0.
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL; }

}  // namespace wexo::server
