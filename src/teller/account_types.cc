#include "teller/account_types.h"

#include <utility>

#include "teller/cache/connection.h"
#include "teller/cache/sqlite.h"

namespace wexo::teller {

Result<AccountTypes> load_account_types() {
  auto conn = cache::db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare("SELECT id, account_type FROM cached_accounts");
  if (!stmt) return std::move(stmt).take_error();
  AccountTypes types;
  cache::read_rows(
      *stmt,
      [](cache::RowReader& row) {
        std::string id = row.text(0);
        std::string type = row.text(1);
        return row.finish(std::pair(std::move(id), std::move(type)));
      },
      [&](std::pair<std::string, std::string> entry) { types.insert(std::move(entry)); });
  return types;
}

bool is_credit_account(const AccountTypes& types, std::string_view account_id) {
  const auto it = types.find(std::string(account_id));
  return it != types.end() && it->second == "credit";
}

}  // namespace wexo::teller
