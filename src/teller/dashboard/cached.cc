#include "teller/dashboard/cached.h"

#include <algorithm>
#include <cstddef>
#include <memory>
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

// The cached dashboard's text, with where its rows begin and each row ends,
// so that the newest rows alone can be answered from it.
struct WrittenDashboard {
  std::string text;
  std::size_t rows_begin = 0;          // just past the '[' that opens the transactions
  std::vector<std::size_t> row_ends;   // just past each row's '}', newest first
};

Result<WrittenDashboard> written_dashboard() {
  auto listing = cached_listing();
  if (!listing) return std::move(listing).take_error();
  WrittenDashboard written;
  std::string& out = written.text;
  // About 190 bytes a row; reserving them spares the copies of a growing text.
  out.reserve(1024 + 200 * listing->txs.size());
  written.row_ends.reserve(listing->txs.size());
  out += "{\"accounts\":";
  out += listing->accounts.dump(-1, ' ', false, json::error_handler_t::replace);
  out += ",\"from_cache\":true,\"transactions\":[";
  written.rows_begin = out.size();
  for (std::size_t at : listing->newest_first) {
    if (!written.row_ends.empty()) out += ',';
    append_cached_transaction_row(out, listing->txs[at]);
    written.row_ends.push_back(out.size());
  }
  out += "]}";
  return written;
}

Result<std::shared_ptr<const WrittenDashboard>> kept_dashboard() {
  static cache::KeptWhileUnchanged<WrittenDashboard> kept;
  // Without a version the text is written and not kept; the listing meets
  // the store's failure itself and answers no_cache.
  auto version = cache::read_store_version();
  return kept.get(version ? std::optional(*version) : std::nullopt, written_dashboard);
}

}  // namespace

Result<SharedText> cached_dashboard_text() {
  auto kept = kept_dashboard();
  if (!kept) return std::move(kept).take_error();
  // Shares the kept value and points at its text.
  return SharedText(*kept, &(*kept)->text);
}

Result<std::string> cached_dashboard_newest_text(std::size_t newest) {
  auto kept = kept_dashboard();
  if (!kept) return std::move(kept).take_error();
  const WrittenDashboard& written = **kept;
  const std::size_t rows = std::min(newest, written.row_ends.size());
  std::string out = written.text.substr(0, rows == 0 ? written.rows_begin : written.row_ends[rows - 1]);
  out += "]}";
  return out;
}

void warm_cached_dashboard() {
  // A store without accounts answers no_cache at once; nothing to keep then.
  (void)kept_dashboard();
}

}  // namespace wexo::teller::dashboard
