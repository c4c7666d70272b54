/*
 * Turns a bank transaction into a stored row and back by naming the nine fields they share, and
 * writes purge counts as JSON.
 */
#include "teller/types.h"

#include <utility>

namespace wexo::teller {

// A bank field added to both structs must be added here and in into_teller by hand, otherwise it
// is dropped without an error.
CachedTransaction CachedTransaction::from_teller(const TellerTransaction& tx) {
  CachedTransaction out;
  out.id = tx.id;
  out.account_id = tx.account_id;
  out.amount = tx.amount;
  out.date = tx.date;
  out.description = tx.description;
  out.category = tx.category;
  out.counterparty = tx.counterparty;
  out.tx_type = tx.tx_type;
  out.status = tx.status;
  return out;
}

// The && makes callers write std::move(row).into_teller(). The row's moved-from strings hold
// unspecified text afterwards, so it must not be read again.
TellerTransaction CachedTransaction::into_teller() && {
  TellerTransaction out;
  out.id = std::move(id);
  out.amount = std::move(amount);
  out.date = std::move(date);
  out.description = std::move(description);
  out.category = std::move(category);
  out.counterparty = std::move(counterparty);
  out.tx_type = std::move(tx_type);
  out.status = std::move(status);
  out.account_id = std::move(account_id);
  return out;
}

ordered_json to_json(const PurgeStats& stats) {
  return ordered_json{
      {"accounts", stats.accounts},         {"transactions", stats.transactions},
      {"balance_history", stats.balance_history},
      {"intelligence", stats.intelligence}, {"edits", stats.edits},
      {"splits", stats.splits},             {"tag_map", stats.tag_map},
      {"notes", stats.notes},               {"global_caches_cleared", stats.global_caches_cleared},
  };
}

}  // namespace wexo::teller
