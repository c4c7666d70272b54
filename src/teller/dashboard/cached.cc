#include "teller/dashboard/cached.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/log.h"
#include "teller/cache/accounts.h"
#include "teller/cache/transactions.h"
#include "teller/dashboard/imported_accounts.h"
#include "teller/dashboard/rows.h"

namespace wexo::teller::dashboard {

Result<json> cached_dashboard() {
  auto accounts = cache::load_cached_accounts();
  if (!accounts) {
    log::warn("[Teller] cached dashboard: accounts unreadable: " + accounts.error());
    return fail(kNoCache);
  }
  ImportedAccounts imported = load_imported_accounts(*accounts);
  if (accounts->empty() && imported.accounts.empty()) return fail(kNoCache);

  std::vector<CachedTransaction> txs;
  const auto append = [&txs](std::vector<CachedTransaction>& more) {
    if (txs.empty()) {
      txs = std::move(more);
    } else {
      txs.insert(txs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
  };
  for (const json& account : *accounts) {
    const auto id = find_text(account, "id");
    if (!id) continue;
    auto stored = cache::get_cached_transactions(*id);
    if (!stored) continue;  // the store has logged it; the account shows no transactions
    append(*stored);
  }
  // The imported rows follow the bank's, so equal dates keep account order.
  append(imported.transactions);
  cache::remove_pending_twins(txs);

  // The store's loader has already put the classification's category, or
  // "Uncategorized" for none or an empty one, in each record: the rule of
  // finance::resolve_category, read in the same statement as the row, so no
  // map of every classification is loaded beside it.
  std::vector<json> rows;
  rows.reserve(txs.size());
  for (CachedTransaction& tx : txs) rows.push_back(cached_transaction_row(tx, std::move(tx.category)));
  json transactions = rows_in_order(rows, newest_first_order(txs));
  log::info("[Teller] cached dashboard: " + std::to_string(accounts->size()) + " accounts, " +
            std::to_string(imported.accounts.size()) + " imported, " +
            std::to_string(transactions.size()) + " transactions");

  json account_array = json::array();
  for (json& account : *accounts) account_array.push_back(std::move(account));
  for (json& account : imported.accounts) account_array.push_back(std::move(account));
  return json{{"accounts", std::move(account_array)}, {"from_cache", true}, {"transactions", std::move(transactions)}};
}

}  // namespace wexo::teller::dashboard
