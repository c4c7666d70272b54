// Stored transactions: the one writer, the readers, and the common loader
// with the pending-twin rule.
//
// Every operation takes the store's lock for its whole run (connection.h)
// and is safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/result.h"
#include "teller/cache/connection.h"
#include "teller/types.h"

namespace wexo::teller::cache {

// Stores `txs` in the given order, all in one database transaction, so that
// a batch is on disk wholly or not at all after a crash. A new id takes the
// record's bank fields, `source_type` and `import_job_id`; an existing id
// gets its bank fields replaced and keeps `fetched_at`, `source_type`,
// `import_job_id`, `excluded` and `merchant_override`. A record that fails
// is logged ("[TellerCache] upsert_transactions failed for tx ...") and
// skipped while the others are stored; a summary error event names the
// number of failed records. Returns the ids of the records that are not
// stored, in list order: those that failed, or every one when the batch as
// a whole failed (the store could not be opened, the transaction could not
// begin or commit, or the engine rolled it back). Callers that only log may
// ignore it.
std::vector<std::string> upsert_transactions(const std::vector<CachedTransaction>& txs);

// upsert_transactions' writing of one record, for a store operation that
// holds the connection (and its own database transaction) already. Used
// only under that hold.
class TransactionWriter {
 public:
  // Fails with the engine's message.
  static Result<TransactionWriter> prepare(Connection& connection);

  // Stores `tx` as upsert_transactions stores a record. Fails with the
  // engine's message; a constraint failure undoes this record only, while
  // after an I/O failure the engine may have rolled back the whole
  // transaction (see Connection::in_transaction).
  Status write(const CachedTransaction& tx);

 private:
  explicit TransactionWriter(Statement stmt) : stmt_(std::move(stmt)) {}
  Statement stmt_;
};

// One account's transactions, newest date first, each with the category of
// its classification ("Uncategorized" when it has none or an empty one).
// Fails with the engine's message when the statement cannot be prepared;
// rows that cannot be mapped are logged and left out.
Result<std::vector<CachedTransaction>> get_cached_transactions(std::string_view account_id);

// Every stored transaction, as get_cached_transactions gives them.
Result<std::vector<CachedTransaction>> get_all_cached_transactions();

// A stored transaction with its rowid, the store's order among equal dates
// (get_cached_transactions lists an account's equal dates in rowid order).
struct DatedTransaction {
  CachedTransaction tx;
  std::int64_t rowid = 0;
};

// The stored transactions of every account through the date index, newest
// date first, one whole date at a time: the rows of a date (each with its
// category as get_cached_transactions gives it) go to `take` together, and
// the next date is read only while `take` answers true, so that a caller
// wanting the newest few rows reads about those alone. A row that cannot be
// mapped is logged and left out. `take` runs under the store's lock, so it
// must not call the store. Fails with the engine's message when the store
// cannot be opened or the statement cannot be prepared.
Status for_each_date_newest_first(const std::function<bool(std::vector<DatedTransaction>&&)>& take);

// The date, description and amount text of every stored transaction (all
// accounts, pending and excluded ones included), handed to `take` one row
// at a time in no set order; a row that cannot be read is logged and left
// out. For callers that key every transaction without needing the whole
// record. `take` runs under the store's lock, so it must not call the
// store. Fails with the engine's message when the statement cannot be
// prepared.
struct TransactionKeyFields {
  std::string date;
  std::string description;
  std::string amount;
};
Status for_each_transaction_key_fields(const std::function<void(const TransactionKeyFields&)>& take);

// The ids of one account's stored transactions.
Result<std::unordered_set<std::string>> cached_tx_ids_for_account(std::string_view account_id);

// get_all_cached_transactions without the pending transactions that have a
// posted twin (see remove_pending_twins). The lock is held only while the
// rows are read.
Result<std::vector<CachedTransaction>> ensure_cached_transactions();

// The records of ensure_cached_transactions() whose date text is not below
// `first_date` (compared bytewise), in the same order, read through the date
// index alone: for a report about the last weeks, which need not read every
// stored row. Twins share their date, so the rule removes the same records.
// Fails as ensure_cached_transactions does.
Result<std::vector<CachedTransaction>> cached_transactions_since(std::string_view first_date);

// The twin rule, for any record with `account_id`, `date`, `amount` and
// `status` (the dashboards and the relay apply it to their own lists):
// removes every record whose status is exactly "pending" and whose (account,
// date, amount without its leading "-" signs) equals that of a record whose
// status is exactly "posted". Keeps the order of the others; returns the
// number removed.
template <class Tx>
std::size_t remove_pending_twins(std::vector<Tx>& txs);

// ---------------------------------------------------------------------------

namespace detail {

struct TwinKey {
  std::string_view account_id;
  std::string_view date;
  std::string_view amount;  // without leading "-" signs
  bool operator==(const TwinKey&) const = default;
};

struct TwinKeyHash {
  std::size_t operator()(const TwinKey& key) const noexcept;
};

inline TwinKey twin_key(std::string_view account_id, std::string_view date, std::string_view amount) {
  const std::size_t digits = amount.find_first_not_of('-');
  amount.remove_prefix(digits == std::string_view::npos ? amount.size() : digits);
  return {account_id, date, amount};
}

}  // namespace detail

template <class Tx>
std::size_t remove_pending_twins(std::vector<Tx>& txs) {
  // Pending records are few: their keys are gathered first, and only those
  // that a posted record shares are looked for, so a store of posted
  // records alone costs one pass and no set of all its keys.
  using KeySet = std::unordered_set<detail::TwinKey, detail::TwinKeyHash>;
  KeySet pending;
  for (const Tx& tx : txs) {
    if (tx.status == "pending") pending.insert(detail::twin_key(tx.account_id, tx.date, tx.amount));
  }
  if (pending.empty()) return 0;
  KeySet twinned;
  for (const Tx& tx : txs) {
    if (tx.status != "posted") continue;
    const detail::TwinKey key = detail::twin_key(tx.account_id, tx.date, tx.amount);
    if (pending.contains(key)) twinned.insert(key);
  }
  if (twinned.empty()) return 0;
  // The keys view the records' own texts, so the filtering must not move a
  // record before its key has been looked up: decide first, then compact.
  std::vector<bool> drop(txs.size(), false);
  std::size_t dropped = 0;
  for (std::size_t i = 0; i < txs.size(); ++i) {
    const Tx& tx = txs[i];
    if (tx.status == "pending" && twinned.contains(detail::twin_key(tx.account_id, tx.date, tx.amount))) {
      drop[i] = true;
      ++dropped;
    }
  }
  pending.clear();
  twinned.clear();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < txs.size(); ++i) {
    if (drop[i]) continue;
    if (kept != i) txs[kept] = std::move(txs[i]);
    ++kept;
  }
  txs.erase(txs.begin() + static_cast<std::ptrdiff_t>(kept), txs.end());
  return dropped;
}

}  // namespace wexo::teller::cache
