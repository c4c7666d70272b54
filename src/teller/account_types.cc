/*
 * Builds a lookup from account id to account type and answers whether an id belongs to a credit
 * account.
 */
#include "teller/account_types.h"

#include <utility>

#include "teller/cache/accounts.h"
#include "teller/imported_accounts.h"

namespace wexo::teller {

Result<AccountTypes> load_account_types() {
  auto accounts = load_accounts_with_imported();
  if (!accounts) return std::move(accounts).take_error();
  AccountTypes types;
  for (const json& account : *accounts) {
    // emplace keeps the first entry, so a repeated id does not change its type.
    types.emplace(cache::account_text(account, "id"), cache::account_text(account, "type"));
  }
  return types;
}

bool is_credit_account(const AccountTypes& types, std::string_view account_id) {
  const auto it = types.find(std::string(account_id));
  // An unknown id counts as not credit.
  return it != types.end() && it->second == "credit";
}

}  // namespace wexo::teller
