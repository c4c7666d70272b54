// The JSON rows of both dashboards: accounts, failed accounts and
// transactions, and the newest-first order of the transaction list.
//
// Rows are generic JSON objects, so they write their members in ascending
// key order. All functions are pure and thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/records.h"
#include "teller/types.h"

namespace wexo::teller::dashboard {

// {"balance_available": null, "balance_ledger": null, "enrollment_id",
// "id", "institution" (the account's own), "last_four", "name", "subtype",
// "type"}: an account row before its balance is known.
json account_row(const TellerAccount& account, std::string_view enrollment_id);

// {"error", "id", "institution", "last_four", "name"}: an account whose
// refresh failed, under its enrollment's institution name.
json failed_account_row(const TellerAccount& account, std::string_view institution_name, std::string_view error);

// {"account_id", "amount", "category", "counterparty_name", "date",
// "description", "id", "status"} and "merchant_display_name" when
// `display_name` is given: one transaction of the live dashboard.
json live_transaction_row(const TellerTransaction& tx, std::string category, const std::string* display_name);

// live_transaction_row(tx, category, display_name) as compact JSON text,
// appended to `out` as append_cached_transaction_row writes its row.
void append_live_transaction_row(std::string& out, const TellerTransaction& tx, const std::string& category,
                                 const std::string* display_name);

// {"account_id", "amount", "category", "date", "description", "id",
// "status"}: one transaction of the cached dashboard.
json cached_transaction_row(const CachedTransaction& tx, std::string category);

// cached_transaction_row(tx, tx.category) as compact JSON text, appended to
// `out`: members in the same order, text that is not UTF-8 with U+FFFD in
// place of its ill-formed bytes, as the invoke response writes a value.
void append_cached_transaction_row(std::string& out, const CachedTransaction& tx);

// The positions of `txs` in newest-first order: by "date" text compared
// bytewise, the greater first; equal dates keep their order (stable). Four
// bytes a position, as the places of a listing: a list has fewer than 2^32
// rows.
template <class Tx>
std::vector<std::uint32_t> newest_first_order(const std::vector<Tx>& txs) {
  std::vector<std::uint32_t> order(txs.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&txs](std::uint32_t a, std::uint32_t b) { return txs[b].date < txs[a].date; });
  return order;
}

// Moves the records of `more` to the end of `to`; into an empty list the
// whole list moves, with no pass over its records (the usual single account).
void append_transactions(std::vector<CachedTransaction>& to, std::vector<CachedTransaction>&& more);

}  // namespace wexo::teller::dashboard
