/*
 * Finds account ids known only from stored transactions and builds their rows; the full load
 * starts from the same id list as the ids-only call.
 */
#include "teller/dashboard/imported_accounts.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "common/log.h"
#include "teller/cache/accounts.h"
#include "teller/cache/transactions.h"
#include "teller/dashboard/rows.h"
#include "teller/imported_accounts.h"

namespace wexo::teller::dashboard {

std::vector<std::string> imported_account_ids(const std::vector<json>& listed) {
  auto ids = cache::account_ids_without_account_row();
  if (!ids) {
    log::warn("[Teller] dashboard: imported accounts unreadable: " + ids.error());
    return {};
  }
  std::unordered_set<std::string> listed_ids;
  for (const json& account : listed) {
    if (const auto id = find_text(account, "id")) listed_ids.emplace(*id);
  }
  // The live refresh asks before it stores the accounts it fetched, so a new bank account can
  // still appear here; without this it would be listed twice. Erasing keeps the order of the rest.
  std::erase_if(*ids, [&listed_ids](const std::string& id) { return listed_ids.contains(id); });
  return std::move(*ids);
}

ImportedAccounts load_imported_accounts(const std::vector<json>& listed) {
  ImportedAccounts imported;
  for (const std::string& id : imported_account_ids(listed)) {
    // Added before its transactions are read, so a failed read still leaves the account listed.
    imported.accounts.push_back(imported_account_row(id));
    auto stored = cache::get_cached_transactions(id);
    if (!stored) continue;  // the store has logged it; the account shows no transactions
    append_transactions(imported.transactions, std::move(*stored));
  }
  return imported;
}

}  // namespace wexo::teller::dashboard
