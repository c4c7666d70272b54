#include "teller/cache/edits.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

using SplitLine = std::pair<std::string, json>;  // transaction id, split object

Result<SplitLine> map_split(RowReader& row) {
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
  return row.finish(SplitLine(std::move(tx_id), std::move(line)));
}

}  // namespace

Result<std::unordered_map<std::string, std::string>> get_all_notes() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare("SELECT tx_id, note FROM transaction_notes");
  if (!stmt) return std::move(stmt).take_error();
  std::unordered_map<std::string, std::string> notes;
  read_rows(
      *stmt,
      [](RowReader& row) {
        std::string tx_id = row.text(0);
        std::string note = row.text(1);
        return row.finish(std::pair(std::move(tx_id), std::move(note)));
      },
      [&notes](std::pair<std::string, std::string> note) { notes.insert_or_assign(std::move(note.first), std::move(note.second)); });
  return notes;
}

Result<std::unordered_map<std::string, std::vector<json>>> get_all_splits() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(
      "SELECT tx_id, split_id, line_no, amount, category, subcategory, memo FROM transaction_splits "
      "ORDER BY tx_id, line_no");
  if (!stmt) return std::move(stmt).take_error();
  std::unordered_map<std::string, std::vector<json>> by_tx;
  read_rows(*stmt, map_split,
            [&by_tx](SplitLine line) { by_tx[std::move(line.first)].push_back(std::move(line.second)); });
  return by_tx;
}

}  // namespace wexo::teller::cache
