#include "teller/cache/tags.h"

#include <utility>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {

Result<std::unordered_map<std::string, std::vector<json>>> get_all_transaction_tags() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(
      "SELECT m.tx_id, t.tag_id, t.name, t.color FROM transaction_tag_map m JOIN tags t ON t.tag_id = m.tag_id");
  if (!stmt) return std::move(stmt).take_error();
  std::unordered_map<std::string, std::vector<json>> by_tx;
  read_rows(
      *stmt,
      [](RowReader& row) {
        std::string tx_id = row.text(0);
        json tag{{"tag_id", row.text(1)}, {"name", row.text(2)}, {"color", row.text(3)}};
        return row.finish(std::pair(std::move(tx_id), std::move(tag)));
      },
      [&by_tx](std::pair<std::string, json> link) { by_tx[std::move(link.first)].push_back(std::move(link.second)); });
  return by_tx;
}

}  // namespace wexo::teller::cache
