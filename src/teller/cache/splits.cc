/*
 * Stores how a transaction is divided into lines, and reads the lines back as JSON objects.
 * Setting the splits replaces the whole set: the old lines are deleted and the new ones inserted
 * inside one database transaction, so readers find either set but no mixture. Both reads share one
 * row mapping and order the lines by their number.
 */
#include "teller/cache/splits.h"

#include <utility>

#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kClearError = "Failed to clear splits: ";

using StoredLine = std::pair<std::string, json>;  // transaction id, split object without "tx_id"

// Reads by position, so the SELECTs in get_splits and get_all_splits must list their columns in
// exactly this order. The transaction id stays outside the object because only one of them puts it
// back.
Result<StoredLine> map_split(RowReader& row) {
  std::string tx_id = row.text(0);
  json line{{"split_id", row.text(1)}};
  line["line_no"] = row.int32(2);
  line["amount"] = row.real(3);
  line["category"] = row.text(4);
  line["subcategory"] = row.text(5);
  line["memo"] = row.text(6);
  return row.finish(StoredLine(std::move(tx_id), std::move(line)));
}

Status delete_lines(Connection& conn, std::string_view tx_id) {
  return execute(conn, kClearError, "DELETE FROM transaction_splits WHERE tx_id = ?1", {tx_id});
}

Status insert_lines(Connection& conn, std::string_view tx_id, const std::vector<SplitLine>& lines) {
  // Prepared once and run again for each line. An empty list inserts nothing, and two lines with
  // the same number break UNIQUE (tx_id, line_no), which ends the loop with an error.
  auto stmt = conn.prepare(
      "INSERT INTO transaction_splits (split_id, tx_id, line_no, amount, category, subcategory, memo, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, datetime('now'))");
  if (!stmt) return fail("Failed to prepare split insert: " + stmt.error());
  for (const SplitLine& line : lines) {
    if (Status done = stmt->run_with(
            {line.split_id, tx_id, line.line_no, line.amount, line.category, line.subcategory, line.memo});
        !done) {
      return fail("Failed to insert split line: " + done.error());
    }
  }
  return {};
}

}  // namespace

Status set_splits(std::string_view tx_id, const std::vector<SplitLine>& lines) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  // Declared after `conn` and so destroyed before it: a rollback still has the connection to run
  // on.
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail("Failed to begin transaction: " + tx.error());
  // Any failure below leaves through `tx`, which rolls the deletion back.
  if (Status cleared = delete_lines(**conn, tx_id); !cleared) return cleared;
  if (Status inserted = insert_lines(**conn, tx_id, lines); !inserted) return inserted;
  if (Status committed = tx->commit(); !committed) return fail("Failed to commit splits: " + committed.error());
  return {};
}

Status clear_splits(std::string_view tx_id) {
  auto conn = db();
  if (!conn) return fail(kClearError + conn.error());
  // A single DELETE is atomic by itself and needs no explicit transaction. Clearing a transaction
  // that has no splits succeeds.
  return delete_lines(**conn, tx_id);
}

Result<std::vector<json>> get_splits(std::string_view tx_id) {
  std::vector<json> lines;
  Status read = db_read_each(
      "SELECT tx_id, split_id, line_no, amount, category, subcategory, memo FROM transaction_splits "
      "WHERE tx_id = ?1 ORDER BY line_no",
      {tx_id}, map_split, [&lines](StoredLine line) {
        line.second["tx_id"] = std::move(line.first);
        lines.push_back(std::move(line.second));
      });
  // Lines collected before the failure are dropped, so a caller never takes part of a set for the
  // whole.
  if (!read) return std::move(read).take_error();
  return lines;
}

// The objects carry no "tx_id" here, as the map's key holds it, and transactions without splits
// have no entry. Each vector is in line order because the query sorts by line number within a
// transaction.
Result<std::unordered_map<std::string, std::vector<json>>> get_all_splits() {
  std::unordered_map<std::string, std::vector<json>> by_tx;
  Status read = db_read_each(
      "SELECT tx_id, split_id, line_no, amount, category, subcategory, memo FROM transaction_splits "
      "ORDER BY tx_id, line_no",
      {}, map_split, [&by_tx](StoredLine line) { by_tx[std::move(line.first)].push_back(std::move(line.second)); });
  if (!read) return std::move(read).take_error();
  return by_tx;
}

}  // namespace wexo::teller::cache
