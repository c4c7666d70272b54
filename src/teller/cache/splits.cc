#include "teller/cache/splits.h"

#include <limits>
#include <optional>
#include <utility>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kClearError = "Failed to clear splits: ";

using StoredLine = std::pair<std::string, json>;  // transaction id, split object without "tx_id"

Result<StoredLine> map_split(RowReader& row) {
  std::string tx_id = row.text(0);
  json line{{"split_id", row.text(1)}};
  const std::int64_t line_no = row.integer(2);
  line["amount"] = row.real(3);
  line["category"] = row.text(4);
  line["subcategory"] = row.text(5);
  line["memo"] = row.text(6);
  if (line_no < std::numeric_limits<std::int32_t>::min() || line_no > std::numeric_limits<std::int32_t>::max()) {
    return fail("line_no " + std::to_string(line_no) + " is outside the 32-bit range");
  }
  line["line_no"] = line_no;
  return row.finish(StoredLine(std::move(tx_id), std::move(line)));
}

// Hands every readable line that `sql` selects to `take`; `sql`'s ?1, when
// it has one, is `tx_id`.
template <class Take>
Status read_splits(const char* sql, std::optional<std::string_view> tx_id, Take&& take) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return std::move(stmt).take_error();
  if (tx_id) {
    if (Status bound = stmt->bind_text(1, *tx_id); !bound) return bound;
  }
  read_rows(*stmt, map_split, std::forward<Take>(take));
  return {};
}

Status delete_lines(Connection& conn, std::string_view tx_id) {
  auto stmt = conn.prepare("DELETE FROM transaction_splits WHERE tx_id = ?1");
  if (!stmt) return fail(kClearError + stmt.error());
  Status done = stmt->bind_text(1, tx_id);
  if (done) done = stmt->run();
  if (!done) return fail(kClearError + done.error());
  return {};
}

Status insert_lines(Connection& conn, std::string_view tx_id, const std::vector<SplitLine>& lines) {
  auto stmt = conn.prepare(
      "INSERT INTO transaction_splits (split_id, tx_id, line_no, amount, category, subcategory, memo, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, datetime('now'))");
  if (!stmt) return fail("Failed to prepare split insert: " + stmt.error());
  for (const SplitLine& line : lines) {
    Status done = stmt->bind_text(1, line.split_id);
    if (done) done = stmt->bind_text(2, tx_id);
    if (done) done = stmt->bind_int(3, line.line_no);
    if (done) done = stmt->bind_real(4, line.amount);
    if (done) done = stmt->bind_text(5, line.category);
    if (done) done = stmt->bind_text(6, line.subcategory);
    if (done) done = stmt->bind_text(7, line.memo);
    if (done) done = stmt->run();
    stmt->reset();
    if (!done) return fail("Failed to insert split line: " + done.error());
  }
  return {};
}

}  // namespace

Status set_splits(std::string_view tx_id, const std::vector<SplitLine>& lines) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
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
  return delete_lines(**conn, tx_id);
}

Result<std::vector<json>> get_splits(std::string_view tx_id) {
  std::vector<json> lines;
  Status read = read_splits(
      "SELECT tx_id, split_id, line_no, amount, category, subcategory, memo FROM transaction_splits "
      "WHERE tx_id = ?1 ORDER BY line_no",
      tx_id, [&lines](StoredLine line) {
        line.second["tx_id"] = std::move(line.first);
        lines.push_back(std::move(line.second));
      });
  if (!read) return std::move(read).take_error();
  return lines;
}

Result<std::unordered_map<std::string, std::vector<json>>> get_all_splits() {
  std::unordered_map<std::string, std::vector<json>> by_tx;
  Status read = read_splits(
      "SELECT tx_id, split_id, line_no, amount, category, subcategory, memo FROM transaction_splits "
      "ORDER BY tx_id, line_no",
      std::nullopt, [&by_tx](StoredLine line) { by_tx[std::move(line.first)].push_back(std::move(line.second)); });
  if (!read) return std::move(read).take_error();
  return by_tx;
}

}  // namespace wexo::teller::cache
