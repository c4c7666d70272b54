/*
 * Runs single statements, from preparing and binding to the result. The helpers on a held
 * connection go through prepare_bound; the db_* ones get the connection from db() and pass it to
 * `execute`.
 */
#include "teller/cache/statements.h"

namespace wexo::teller::cache {

std::string escape_like(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The backslash is escaped too, or a typed one would act as the escape sign: 50%_a becomes
    // 50\%\_a.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

Result<Statement> prepare_bound(Connection& conn, std::string_view sql, Parameters params) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return stmt;
  if (Status bound = stmt->bind_all(params); !bound) return std::move(bound).take_error();
  return stmt;
}

Status execute(Connection& conn, std::string_view error_prefix, std::string_view sql, Parameters params) {
  auto stmt = prepare_bound(conn, sql, params);
  // Prepare, bind and run failures meet in one Status, so the prefix is added in one place.
  Status done = stmt ? stmt->run() : Status(std::move(stmt).take_error());
  if (!done) return fail(std::string(error_prefix) + done.error());
  return {};
}

std::int64_t integer_or_zero(Connection& conn, std::string_view sql, Parameters params) {
  return read_first(conn, sql, params, [](RowReader& row) { return row.finish(row.integer_or_none(0).value_or(0)); })
      .value_or(0);
}

std::string text_or_empty(Connection& conn, std::string_view sql, Parameters params) {
  return read_first(conn, sql, params, first_column_text).value_or("");
}

Result<std::int64_t> db_execute_counted(std::string_view error_prefix, std::string_view sql, Parameters params) {
  auto conn = db();
  if (!conn) return fail(std::string(error_prefix) + conn.error());
  // `execute` has already put the prefix on this error.
  if (Status done = execute(**conn, error_prefix, sql, params); !done) return std::move(done).take_error();
  // Read while `conn` is still held, before another operation's statement can replace the count.
  return (*conn)->changes();
}

Status db_execute(std::string_view error_prefix, std::string_view sql, Parameters params) {
  auto changed = db_execute_counted(error_prefix, sql, params);
  if (!changed) return std::move(changed).take_error();
  return {};
}

}  // namespace wexo::teller::cache
