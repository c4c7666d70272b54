#include "teller/dashboard/cached.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/log.h"
#include "teller/cache/accounts.h"
#include "teller/cache/store_version.h"
#include "teller/cache/transactions.h"
#include "teller/dashboard/imported_accounts.h"
#include "teller/dashboard/rows.h"

namespace wexo::teller::dashboard {
namespace {

// What the cached dashboard lists, before it is written as a value or as text.
// The store's loader has already put the classification's category, or
// "Uncategorized" for none or an empty one, in each record: the rule of
// finance::resolve_category, read in the same statement as the row, so no
// map of every classification is loaded beside it.
struct Listing {
  json accounts;                          // the JSON array of accounts
  std::vector<CachedTransaction> txs;     // pending twins removed
  std::vector<std::size_t> newest_first;  // positions in `txs`
};

Result<Listing> cached_listing() {
  auto accounts = cache::load_cached_accounts();
  if (!accounts) {
    log::warn("[Teller] cached dashboard: accounts unreadable: " + accounts.error());
    return fail(kNoCache);
  }
  ImportedAccounts imported = load_imported_accounts(*accounts);
  if (accounts->empty() && imported.accounts.empty()) return fail(kNoCache);

  std::vector<CachedTransaction> txs;
  for (const json& account : *accounts) {
    const auto id = find_text(account, "id");
    if (!id) continue;
    auto stored = cache::get_cached_transactions(*id);
    if (!stored) continue;  // the store has logged it; the account shows no transactions
    append_transactions(txs, std::move(*stored));
  }
  // The imported rows follow the bank's, so equal dates keep account order.
  append_transactions(txs, std::move(imported.transactions));
  cache::remove_pending_twins(txs);
  log::info("[Teller] cached dashboard: " + std::to_string(accounts->size()) + " accounts, " +
            std::to_string(imported.accounts.size()) + " imported, " + std::to_string(txs.size()) + " transactions");

  Listing listing{json::array(), std::move(txs), {}};
  listing.newest_first = newest_first_order(listing.txs);
  for (json& account : *accounts) listing.accounts.push_back(std::move(account));
  for (json& account : imported.accounts) listing.accounts.push_back(std::move(account));
  return listing;
}

}  // namespace

Result<json> cached_dashboard() {
  auto listing = cached_listing();
  if (!listing) return std::move(listing).take_error();
  std::vector<json> rows;
  rows.reserve(listing->txs.size());
  for (CachedTransaction& tx : listing->txs) rows.push_back(cached_transaction_row(tx, std::move(tx.category)));
  json transactions = rows_in_order(rows, listing->newest_first);
  return json{
      {"accounts", std::move(listing->accounts)}, {"from_cache", true}, {"transactions", std::move(transactions)}};
}

namespace {

Result<std::string> written_dashboard_text() {
  auto listing = cached_listing();
  if (!listing) return std::move(listing).take_error();
  // About 190 bytes a row; reserving them spares the copies of a growing text.
  std::string out;
  out.reserve(1024 + 200 * listing->txs.size());
  out += "{\"accounts\":";
  out += listing->accounts.dump(-1, ' ', false, json::error_handler_t::replace);
  out += ",\"from_cache\":true,\"transactions\":[";
  bool first = true;
  for (std::size_t at : listing->newest_first) {
    if (!first) out += ',';
    first = false;
    append_cached_transaction_row(out, listing->txs[at]);
  }
  out += "]}";
  return out;
}

}  // namespace

Result<SharedText> cached_dashboard_text() {
  static cache::KeptWhileUnchanged<std::string> kept;
  // Without a version the text is written and not kept; the listing meets
  // the store's failure itself and answers no_cache.
  auto version = cache::read_store_version();
  return kept.get(version ? std::optional(*version) : std::nullopt, written_dashboard_text);
}

void warm_cached_dashboard() {
  // A store without accounts answers no_cache at once; nothing to keep then.
  (void)cached_dashboard_text();
}

}  // namespace wexo::teller::dashboard
