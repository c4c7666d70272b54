#include "teller/dashboard/outcome_fold.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/log.h"
#include "teller/cache/accounts.h"
#include "teller/cache/transactions.h"
#include "teller/dashboard/rows.h"

namespace wexo::teller::dashboard {
namespace {

// The stored balances of `account_id` under its enrollment copied into `row`
// as they are, marked stale; the row stays as it is without a stored account.
void use_stored_balance(json& row, const std::string& enrollment_id, const std::string& account_id) {
  auto stored = cache::load_cached_accounts_for_enrollment(enrollment_id);
  if (!stored) return;
  for (const json& account : *stored) {
    const auto id = find_text(account, "id");
    if (!id || *id != account_id) continue;
    for (const char* key : {"balance_available", "balance_ledger"}) {
      const auto member = account.find(key);
      row[key] = member == account.end() ? json(nullptr) : *member;
    }
    row["balance_stale"] = true;
    return;
  }
}

// The ids already listed, viewing the listed records' own ids: the list is
// reserved whole before the fold, so its records never move.
using ListedIds = std::unordered_set<std::string_view>;

// The stored record's bank fields: moved out, unless another outcome lists
// the same account (an account under two enrollments) and reads them too.
TellerTransaction take(CachedTransaction& tx, bool shared) {
  if (shared) return CachedTransaction(tx).into_teller();
  return std::move(tx).into_teller();
}

void add_new_and_stored(AccountOutcome& outcome, std::vector<TellerTransaction>& fresh, ListedIds& listed,
                        std::vector<TellerTransaction>& all, bool shared) {
  const std::string& account_id = outcome.account.id;
  if (!fresh.empty()) {
    std::vector<CachedTransaction> rows;
    rows.reserve(fresh.size());
    for (const TellerTransaction& tx : fresh) rows.push_back(CachedTransaction::from_teller(tx));
    cache::upsert_transactions(rows);
    log::info("[Teller] dashboard: " + std::to_string(fresh.size()) + " new txns for " + account_id + " (skipped " +
              std::to_string(outcome.stored_count) + " cached)");
  }
  for (TellerTransaction& tx : fresh) {
    all.push_back(std::move(tx));
    listed.insert(all.back().id);
  }
  for (CachedTransaction* tx : outcome.stored_rows) {
    if (listed.contains(tx->id)) continue;
    all.push_back(take(*tx, shared));
    listed.insert(all.back().id);
  }
}

}  // namespace

void fold_outcomes(std::vector<AccountOutcome>& outcomes, FoldedAccounts& folded) {
  // Reserved whole: a list of a hundred thousand records growing by
  // doubling would hold the old and the new storage at once.
  std::size_t rows = folded.transactions.size();
  for (const AccountOutcome& outcome : outcomes) {
    rows += outcome.stored_rows.size() + (outcome.new_transactions ? outcome.new_transactions->size() : 0);
  }
  folded.transactions.reserve(rows);
  ListedIds listed;      // ids already in folded.transactions
  listed.reserve(rows);  // one table for all, not one rehash after another
  std::unordered_map<std::string_view, std::size_t> outcomes_of_account;
  for (const AccountOutcome& outcome : outcomes) ++outcomes_of_account[outcome.account.id];
  for (AccountOutcome& outcome : outcomes) {
    const bool shared = outcomes_of_account[outcome.account.id] > 1;
    const std::string& account_id = outcome.account.id;
    json row = account_row(outcome.account, outcome.enrollment_id);
    if (outcome.balance) {
      row["balance_available"] = outcome.balance->available;
      row["balance_ledger"] = outcome.balance->ledger;
    } else {
      log::warn("[Teller] balance " + account_id + " failed: " + outcome.balance.error());
      use_stored_balance(row, outcome.enrollment_id, account_id);
    }

    if (outcome.new_transactions) {
      add_new_and_stored(outcome, *outcome.new_transactions, listed, folded.transactions, shared);
    } else {
      log::warn("[Teller] txns " + account_id + " API failed: " + outcome.new_transactions.error() + ", using cache");
      for (CachedTransaction* tx : outcome.stored_rows) folded.transactions.push_back(take(*tx, shared));
    }
    outcome.stored_rows = {};

    folded.accounts.push_back(std::move(row));
    if (!outcome.balance) {
      folded.failed_accounts.push_back(
          failed_account_row(outcome.account, outcome.institution_name, outcome.balance.error()));
    }
  }
}

}  // namespace wexo::teller::dashboard
