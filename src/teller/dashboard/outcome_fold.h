// The account outcomes of a live refresh folded into the dashboard's
// account rows, failed-account rows and transaction list, with the store as
// the fallback for whatever the bank did not deliver.
#pragma once

#include <vector>

#include "common/json.h"
#include "teller/dashboard/account_jobs.h"
#include "teller/types.h"

namespace wexo::teller::dashboard {

struct FoldedAccounts {
  std::vector<json> accounts;         // one row per outcome, in outcome order
  std::vector<json> failed_accounts;  // one row per failed balance, in outcome order
  std::vector<TellerTransaction> transactions;
};

// For each outcome in order: the account row with the fetched balance, or,
// when the balance failed, the stored balances of that account with
// "balance_stale": true (null balances without a stored account) and a
// failed-account row with the error. New transactions are stored first
// (one upsert per account) and listed, then the account's stored ones that
// are not listed yet; when the transaction request failed, all of the
// account's stored transactions. Appends the rows to `folded`, whose
// failed_accounts may already hold rows. Store failures read as nothing
// stored; never fails. Logs the fallbacks at warning level.
void fold_outcomes(std::vector<AccountOutcome>& outcomes, FoldedAccounts& folded);

}  // namespace wexo::teller::dashboard
