#include "teller/dashboard/outcome_fold.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// The fold's running state.
struct Fold {
  const StoredRows& stored;
  FoldedAccounts& folded;
  // Stored ids are unique, so ids can repeat only when the bank gave new
  // rows or an account is listed twice; only then are the listed ids kept.
  bool ids_may_repeat = false;
  ListedIds listed;  // ids already in folded.transactions, when they may repeat
  // Every stored id, gathered only when the bank gave new rows, to tell
  // whether one of them was stored before (then under another account).
  std::unordered_set<std::string_view> stored_ids;

  void list_stored(CachedTransaction& tx, bool shared) {
    const auto order = static_cast<std::uint32_t>(&tx - stored.rows.data());
    folded.places.push_back(RowPlace{order, false, tx.excluded, tx.source_type == "import", false});
    folded.transactions.push_back(take(tx, shared));
    if (ids_may_repeat && !listed.insert(folded.transactions.back().id).second) folded.places_exact = false;
  }
};

void add_new_and_stored(AccountOutcome& outcome, std::vector<TellerTransaction>& fresh, Fold& fold, bool shared) {
  const std::string& account_id = outcome.account.id;
  if (!fresh.empty()) {
    std::vector<CachedTransaction> rows;
    rows.reserve(fresh.size());
    for (const TellerTransaction& tx : fresh) rows.push_back(CachedTransaction::from_teller(tx));
    if (!cache::upsert_transactions(rows).empty()) fold.folded.places_exact = false;
    log::info("[Teller] dashboard: " + std::to_string(fresh.size()) + " new txns for " + account_id + " (skipped " +
              std::to_string(outcome.stored_count) + " cached)");
  }
  for (TellerTransaction& tx : fresh) {
    if (fold.stored_ids.contains(tx.id)) fold.folded.places_exact = false;
    fold.folded.places.push_back(RowPlace{fold.folded.fresh_count++, true, false, false, false});
    fold.folded.transactions.push_back(std::move(tx));
    if (!fold.listed.insert(fold.folded.transactions.back().id).second) fold.folded.places_exact = false;
  }
  for (CachedTransaction* tx : outcome.stored_rows) {
    if (fold.ids_may_repeat && fold.listed.contains(tx->id)) {
      fold.folded.places_exact = false;
      continue;
    }
    fold.list_stored(*tx, shared);
  }
}

}  // namespace

void fold_outcomes(std::vector<AccountOutcome>& outcomes, const StoredRows& stored, FoldedAccounts& folded) {
  // Reserved whole: a list of a hundred thousand records growing by
  // doubling would hold the old and the new storage at once.
  std::size_t rows = folded.transactions.size();
  for (const AccountOutcome& outcome : outcomes) {
    rows += outcome.stored_rows.size() + (outcome.new_transactions ? outcome.new_transactions->size() : 0);
  }
  folded.transactions.reserve(rows);
  folded.places.reserve(rows);
  if (!stored.read) folded.places_exact = false;
  Fold fold{stored, folded, false, {}, {}};
  std::unordered_map<std::string_view, std::size_t> outcomes_of_account;
  bool any_fresh = false;
  for (const AccountOutcome& outcome : outcomes) {
    fold.ids_may_repeat = fold.ids_may_repeat || ++outcomes_of_account[outcome.account.id] > 1;
    any_fresh = any_fresh || (outcome.new_transactions && !outcome.new_transactions->empty());
  }
  fold.ids_may_repeat = fold.ids_may_repeat || any_fresh;
  if (fold.ids_may_repeat) fold.listed.reserve(rows);  // one table for all, not one rehash after another
  if (any_fresh) {
    fold.stored_ids.reserve(stored.rows.size());
    for (const CachedTransaction& tx : stored.rows) fold.stored_ids.insert(tx.id);
  }
  for (AccountOutcome& outcome : outcomes) {
    const bool shared = outcomes_of_account[outcome.account.id] > 1;
    if (shared) folded.places_exact = false;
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
      add_new_and_stored(outcome, *outcome.new_transactions, fold, shared);
    } else {
      log::warn("[Teller] txns " + account_id + " API failed: " + outcome.new_transactions.error() + ", using cache");
      for (CachedTransaction* tx : outcome.stored_rows) fold.list_stored(*tx, shared);
    }
    outcome.stored_rows = {};

    folded.accounts.push_back(std::move(row));
    if (!outcome.balance) {
      folded.failed_accounts.push_back(
          failed_account_row(outcome.account, outcome.institution_name, outcome.balance.error()));
    }
  }
}

namespace {

// What the twin rule reads of a listed transaction, and where it is listed.
struct TwinProbe {
  std::string_view account_id;
  std::string_view date;
  std::string_view amount;
  std::string_view status;
  std::size_t at = 0;
};

}  // namespace

std::size_t remove_pending_twins(FoldedAccounts& folded) {
  std::vector<TellerTransaction>& txs = folded.transactions;
  if (std::none_of(txs.begin(), txs.end(), [](const TellerTransaction& tx) { return tx.status == "pending"; })) {
    return 0;
  }
  std::vector<TwinProbe> probes;
  probes.reserve(txs.size());
  for (std::size_t at = 0; at < txs.size(); ++at) {
    probes.push_back(TwinProbe{txs[at].account_id, txs[at].date, txs[at].amount, txs[at].status, at});
  }
  const std::size_t dropped = cache::remove_pending_twins(probes);
  if (dropped == 0) return 0;
  // Kept records move down only, into places already passed.
  std::size_t kept = 0;
  for (const TwinProbe& probe : probes) {
    if (kept != probe.at) {
      txs[kept] = std::move(txs[probe.at]);
      folded.places[kept] = folded.places[probe.at];
    }
    ++kept;
  }
  txs.erase(txs.begin() + static_cast<std::ptrdiff_t>(kept), txs.end());
  folded.places.resize(kept);
  return dropped;
}

}  // namespace wexo::teller::dashboard
