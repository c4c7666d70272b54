// The account outcomes of a live refresh folded into the dashboard's
// account rows, failed-account rows and transaction list, with the store as
// the fallback for whatever the bank did not deliver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/json.h"
#include "teller/dashboard/account_jobs.h"
#include "teller/types.h"

namespace wexo::teller::dashboard {

// Where the store holds a listed transaction, and what of it the listing
// leaves out: for passes that read the store's rows as they now stand (the
// bills) without reading them again.
struct RowPlace {
  // A stored row: its place in StoredRows::rows (the store's order). A new
  // row: its place among the new rows in the order they were stored, all
  // stored after every stored row.
  std::uint32_t order = 0;
  bool fresh = false;     // stored by this refresh
  bool excluded = false;  // the stored record's flag
  bool imported = false;  // of source "import"
  bool written = false;   // its classification was written by this refresh
};

struct FoldedAccounts {
  std::vector<json> accounts;         // one row per outcome, in outcome order
  std::vector<json> failed_accounts;  // one row per failed balance, in outcome order
  std::vector<TellerTransaction> transactions;
  std::vector<RowPlace> places;  // one per transaction
  // False when the store's rows may differ from the listed ones and
  // StoredRows': the rows were not read, a new row was not stored, an id
  // was listed twice or was stored before, or an account was listed twice.
  bool places_exact = true;
  std::uint32_t fresh_count = 0;  // new rows stored
};

// For each outcome in order: the account row with the fetched balance, or,
// when the balance failed, the stored balances of that account with
// "balance_stale": true (null balances without a stored account) and a
// failed-account row with the error. New transactions are stored first
// (one upsert per account) and listed, then the account's stored ones that
// are not listed yet; when the transaction request failed, all of the
// account's stored transactions. Appends the rows to `folded`, whose
// failed_accounts may already hold rows. Store failures read as nothing
// stored; never fails. Logs the fallbacks at warning level. `stored` holds
// the records the outcomes' stored rows view; their texts are moved out.
void fold_outcomes(std::vector<AccountOutcome>& outcomes, const StoredRows& stored, FoldedAccounts& folded);

// cache::remove_pending_twins on `folded.transactions`, each place going
// with its transaction. Returns the number removed.
std::size_t remove_pending_twins(FoldedAccounts& folded);

}  // namespace wexo::teller::dashboard
