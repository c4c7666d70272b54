/*
 * Reads the id and category of the stored classifications into a hash map. The mapper turns a row
 * into a pair, and the callback moves that pair into the map, which is returned only when the read
 * succeeded.
 */
#include "teller/cache/classification_categories.h"

#include <utility>

#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// The classifications' other columns are not read, only required to be
// text, as load_all_tx_intelligence maps them.
constexpr const char* kSelectCategories =
    "SELECT tx_id, category FROM transaction_intelligence "
    "WHERE typeof(tx_type) = 'text' AND typeof(tx_subtype) = 'text' AND typeof(subcategory) = 'text'";

struct IdCategory {
  std::string tx_id;
  std::string category;
};

Result<IdCategory> map_id_category(RowReader& row) {
  IdCategory pair;
  pair.tx_id = row.text(0);
  pair.category = row.text(1);
  return row.finish(std::move(pair));
}

}  // namespace

Result<std::unordered_map<std::string, std::string>> load_all_tx_categories() {
  std::unordered_map<std::string, std::string> by_id;
  Status read = db_read_each(kSelectCategories, {}, map_id_category, [&by_id](IdCategory pair) {
    // The pair is this call's own, so its texts can be moved out; a repeated id would keep the
    // later row's category.
    by_id.insert_or_assign(std::move(pair.tx_id), std::move(pair.category));
  });
  if (!read) return std::move(read).take_error();
  return by_id;
}

}  // namespace wexo::teller::cache
