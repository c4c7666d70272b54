// The CSV import's accounts in the dashboards: every account id that has
// stored transactions but no stored bank account is listed as its typed
// imported account (imported_account_row) with its stored rows. It has no
// balance and is never written to the store, so balances, net worth and the
// bank syncs (which read the stored accounts or the enrollments) never
// count it.
#pragma once

#include <string>
#include <vector>

#include "common/json.h"
#include "teller/types.h"

namespace wexo::teller::dashboard {

struct ImportedAccounts {
  std::vector<json> accounts;                   // one imported_account_row per id, ids ascending
  std::vector<CachedTransaction> transactions;  // their stored rows, account after account, as the store loads them
};

// The imported accounts of cache::account_ids_without_account_row, leaving
// out every id that is the "id" of one of `listed` (the accounts the caller
// lists already). A store failure is logged and reads as nothing imported
// (for one account: that account without transactions); never fails. Reads
// the store only. Thread-safe.
ImportedAccounts load_imported_accounts(const std::vector<json>& listed);

// The ids of load_imported_accounts(listed)'s accounts, ascending, without
// reading their rows. Never fails (as load_imported_accounts). Thread-safe.
std::vector<std::string> imported_account_ids(const std::vector<json>& listed);

}  // namespace wexo::teller::dashboard
