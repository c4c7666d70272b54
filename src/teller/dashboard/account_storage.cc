/*
 * Filters the account rows down to those with a fresh balance, snapshots them in one call, then
 * backfills history row by row from the balance each one shows.
 */
#include "teller/dashboard/account_storage.h"

#include <string>

#include "common/money.h"
#include "teller/cache/balance_history.h"

namespace wexo::teller::dashboard {

std::optional<double> backfill_balance(const json& account_row) {
  for (const char* key : {"balance_ledger", "balance_available"}) {
    if (const auto text = find_text(account_row, key)) {
      // A text that does not read as a number falls through to the next key: ledger "n/a" with
      // available "12.50" gives 12.5.
      if (const auto value = read_decimal_number(*text)) return value;
    } else if (const auto number = find_number(account_row, key)) {
      return number;
    }
  }
  return std::nullopt;
}

void store_balance_snapshots(const std::vector<json>& account_rows) {
  std::vector<json> fresh;
  for (const json& row : account_rows) {
    const auto stale = row.find("balance_stale");
    // Only a literal true skips the row; a missing flag counts as fresh.
    if (stale != row.end() && *stale == true) continue;
    fresh.push_back(row);
  }
  if (fresh.empty()) return;
  cache::upsert_balance_snapshots(fresh);
  for (const json& row : fresh) {
    const auto id = find_text(row, "id");
    if (!id || id->empty()) continue;
    const auto balance = backfill_balance(row);
    if (!balance) continue;
    cache::backfill_balance_history_from_transactions(*id, text_member(row, "type"), kBackfillDays, *balance);
  }
}

}  // namespace wexo::teller::dashboard
