#include "teller/dashboard/account_rows.h"

#include <algorithm>
#include <utility>

#include "common/log.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::dashboard {

StoredRows read_stored_rows() {
  StoredRows stored;
  auto all = cache::get_all_cached_transactions();
  if (!all) {
    log::warn("[Teller] dashboard: stored transactions unreadable: " + all.error());
    return stored;
  }
  stored.read = true;
  stored.rows = std::move(*all);
  for (CachedTransaction& tx : stored.rows) stored.by_account[tx.account_id].push_back(&tx);
  // One account's rows come in the whole list's order, equal dates latest
  // stored first; turning each run of one date around gives the account's
  // own order, equal dates earliest stored first.
  for (auto& [account_id, rows] : stored.by_account) {
    for (auto run = rows.begin(); run != rows.end();) {
      const auto end =
          std::find_if(run, rows.end(), [&](const CachedTransaction* tx) { return tx->date != (*run)->date; });
      std::reverse(run, end);
      run = end;
    }
  }
  return stored;
}

std::vector<CachedTransaction*> rows_of(const StoredRows& stored, const std::string& account_id) {
  const auto found = stored.by_account.find(account_id);
  return found == stored.by_account.end() ? std::vector<CachedTransaction*>{} : found->second;
}

}  // namespace wexo::teller::dashboard
