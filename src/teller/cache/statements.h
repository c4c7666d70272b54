// The store's shared statement helpers: one statement prepared with its
// parameters, then run once or read.
//
// Two groups. The first works on a Connection the caller holds under the
// store's lock, for operations that run several statements in one hold (or
// one transaction). The second, named db_*, takes the lock itself through
// db() for one statement and releases it on return: only a store operation
// calls them, never while it holds the lock already (the lock is not
// re-entrant; see connection.h). None of them logs unless it says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "teller/cache/connection.h"
#include "teller/cache/sqlite.h"

namespace wexo::teller::cache {

// `text` as a LIKE pattern that matches only itself, for a statement that
// says "ESCAPE '\\'": a "%" or "_" from stored or typed text stays a letter.
std::string escape_like(std::string_view text);

// ---- on a held connection ----

// `sql` prepared with `params` bound as ?1, ?2, ...; fails with the engine's
// message.
Result<Statement> prepare_bound(Connection& conn, std::string_view sql, Parameters params);

// Runs `sql` once with `params` bound; fails with `error_prefix` followed by
// the engine's message.
Status execute(Connection& conn, std::string_view error_prefix, std::string_view sql, Parameters params);

// The first row of `sql` with `params` bound, mapped by `map` (RowReader& to
// Result<T>); nothing when the statement cannot be prepared, bound or
// stepped, gives no row, or its row cannot be mapped. For readers whose
// callers take every failure as "not there".
template <class Map>
std::optional<Mapped<Map>> read_first(Connection& conn, std::string_view sql, Parameters params, Map&& map) {
  auto stmt = prepare_bound(conn, sql, params);
  if (!stmt || stmt->step() != SQLITE_ROW) return std::nullopt;
  RowReader row(stmt->get());
  auto mapped = map(row);
  if (!mapped) return std::nullopt;
  return std::move(mapped).value();
}

// Column 0 of the first row of `sql` as an integer; 0 when read_first finds
// nothing or the column is not an integer. For counts and EXISTS tests.
std::int64_t integer_or_zero(Connection& conn, std::string_view sql, Parameters params = {});

// Column 0 of the first row of `sql` as text; empty when read_first finds
// nothing or the column is not text.
std::string text_or_empty(Connection& conn, std::string_view sql, Parameters params = {});

// ---- one statement under its own hold of the lock ----

// Runs `sql` once with `params` bound and gives the number of rows it
// changed. Fails with `error_prefix` followed by the engine's message, or by
// db()'s text when the store cannot be opened.
Result<std::int64_t> db_execute_counted(std::string_view error_prefix, std::string_view sql, Parameters params);

// db_execute_counted without the count.
Status db_execute(std::string_view error_prefix, std::string_view sql, Parameters params);

// Prepares `sql` and hands it to `use` (Statement& to Status), whose status
// it returns. Fails with `prepare_error` followed by the engine's message
// when the store cannot be opened or the statement cannot be prepared. For
// one statement run many times.
template <class Use>
Status db_with_statement(std::string_view prepare_error, std::string_view sql, Use&& use) {
  auto conn = db();
  if (!conn) return fail(std::string(prepare_error) + conn.error());
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return fail(std::string(prepare_error) + stmt.error());
  return use(*stmt);
}

// db_with_statement with `use` run inside one database transaction that is
// committed whatever `use` returns: the runs before a failing one keep their
// change, as they would without the transaction, while a long loop of runs
// costs one commit instead of one per run. Fails also with `prepare_error`
// when the transaction cannot begin, and with `commit_error` followed by the
// engine's message when the commit fails after `use` succeeded.
template <class Use>
Status db_with_statement_committed(std::string_view prepare_error, std::string_view commit_error,
                                   std::string_view sql, Use&& use) {
  auto conn = db();
  if (!conn) return fail(std::string(prepare_error) + conn.error());
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return fail(std::string(prepare_error) + stmt.error());
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail(std::string(prepare_error) + tx.error());
  Status outcome = use(*stmt);
  stmt->reset();
  if (Status committed = tx->commit(); !committed && outcome) {
    return fail(std::string(commit_error) + committed.error());
  }
  return outcome;
}

// Hands every row of `sql` (with `params` bound) that `map` can map to
// `take`, under read_rows' rule for the others (logged and skipped; an error
// while stepping is logged and ends the reading). Fails with the engine's
// message, unprefixed, when the store cannot be opened or the statement
// cannot be prepared or bound.
template <class Map, class Take>
Status db_read_each(std::string_view sql, Parameters params, Map&& map, Take&& take) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = prepare_bound(**conn, sql, params);
  if (!stmt) return std::move(stmt).take_error();
  read_rows(*stmt, map, take);
  return {};
}

// db_read_each into a list, in the statement's order.
template <class Map>
Result<std::vector<Mapped<Map>>> db_read_all(std::string_view sql, Parameters params, Map&& map) {
  std::vector<Mapped<Map>> rows;
  Status read = db_read_each(sql, params, map, [&rows](Mapped<Map> row) { rows.push_back(std::move(row)); });
  if (!read) return std::move(read).take_error();
  return rows;
}

// read_first under its own hold of the lock; nothing also when the store
// cannot be opened.
template <class Map>
std::optional<Mapped<Map>> db_read_first(std::string_view sql, Parameters params, Map&& map) {
  auto conn = db();
  if (!conn) return std::nullopt;
  return read_first(**conn, sql, params, map);
}

}  // namespace wexo::teller::cache
