#include "teller/cache/transaction_months.h"

#include <string>
#include <utility>

#include "common/json.h"
#include "teller/cache/accounts.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// The months of the rows whose account is one of ?1 (a JSON array of ids).
constexpr const char* kListedMonths =
    "SELECT DISTINCT substr(date, 1, 7) FROM transactions "
    "WHERE date <> '' AND account_id IN (SELECT value FROM json_each(?1)) ORDER BY 1";

}  // namespace

Result<std::vector<std::string>> listed_transaction_months() {
  auto accounts = load_cached_accounts();
  if (!accounts) return std::move(accounts).take_error();
  auto imported = account_ids_without_account_row();
  if (!imported) return std::move(imported).take_error();
  json listed = std::move(*imported);
  for (const json& account : *accounts) {
    if (const auto id = find_text(account, "id")) listed.push_back(std::string(*id));
  }
  return db_read_all(kListedMonths, {listed.dump()}, first_column_text);
}

}  // namespace wexo::teller::cache
