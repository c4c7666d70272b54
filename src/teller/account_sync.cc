/*
 * Brings one account's stored transactions up to date in a fixed order: read the known ids, ask
 * the bank with them, convert and store the new rows, then read the ids again. The second read is
 * what the answer rests on.
 */
#include "teller/account_sync.h"

#include <algorithm>

#include "teller/cache/transactions.h"

namespace wexo::teller {

Result<std::size_t> sync_account_into_store(const client::BankClient& client, std::string_view token,
                                            std::string_view account_id) {
  auto known = cache::cached_tx_ids_for_account(account_id);
  if (!known) return std::move(known).take_error();
  auto fresh = client::sync_account_transactions(client, token, account_id, *known);
  if (!fresh) return std::move(fresh).take_error();
  if (fresh->empty()) return std::size_t{0};
  std::vector<CachedTransaction> rows;
  rows.reserve(fresh->size());
  for (const TellerTransaction& tx : *fresh) rows.push_back(CachedTransaction::from_teller(tx));
  cache::upsert_transactions(rows);
  // upsert_transactions reports nothing; count what the store now holds.
  auto stored = cache::cached_tx_ids_for_account(account_id);
  if (!stored) return std::move(stored).take_error();
  // Counts the new rows, not the whole account: with 5 rows sent and 4 of their ids found
  // afterwards, the answer is 4.
  return static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [&](const CachedTransaction& row) { return stored->contains(row.id); }));
}

}  // namespace wexo::teller
