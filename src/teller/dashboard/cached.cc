#include "teller/dashboard/cached.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/log.h"
#include "teller/cache/accounts.h"
#include "teller/cache/store_version.h"
#include "teller/cache/transactions.h"
#include "teller/dashboard/imported_accounts.h"
#include "teller/imported_accounts.h"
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

// The stored accounts, failing as the dashboard does when they cannot be read.
Result<std::vector<json>> stored_accounts() {
  auto accounts = cache::load_cached_accounts();
  if (!accounts) {
    log::warn("[Teller] cached dashboard: accounts unreadable: " + accounts.error());
    return fail(kNoCache);
  }
  return std::move(*accounts);
}

// The accounts member: the stored accounts, then the imported ones.
json accounts_member(std::vector<json>&& stored, std::vector<json>&& imported) {
  json accounts = json::array();
  for (json& account : stored) accounts.push_back(std::move(account));
  for (json& account : imported) accounts.push_back(std::move(account));
  return accounts;
}

Result<Listing> cached_listing() {
  auto accounts = stored_accounts();
  if (!accounts) return std::move(accounts).take_error();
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

  Listing listing{accounts_member(std::move(*accounts), std::move(imported.accounts)), std::move(txs), {}};
  listing.newest_first = newest_first_order(listing.txs);
  return listing;
}

// The text up to the first row: the accounts, then the opening of the
// transactions.
void open_dashboard_text(std::string& out, const json& accounts) {
  out += "{\"accounts\":";
  out += accounts.dump(-1, ' ', false, json::error_handler_t::replace);
  out += ",\"from_cache\":true,\"transactions\":[";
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
  open_dashboard_text(out, listing->accounts);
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

// The place of each listed account's id in the listing: the stored accounts
// in their order, then the imported ones. Among equal dates the listing
// keeps this order.
using AccountPlaces = std::unordered_map<std::string, std::size_t>;

AccountPlaces account_places(const std::vector<json>& stored, const std::vector<std::string>& imported) {
  AccountPlaces places;
  for (const json& account : stored) {
    if (const auto id = find_text(account, "id")) places.try_emplace(std::string(*id), places.size());
  }
  for (const std::string& id : imported) places.try_emplace(id, places.size());
  return places;
}

// The first `newest` rows of the whole listing, read date by date from the
// store's date index: a date is taken whole, so that the pending-twin rule
// (whose key holds the date) and the order among equal dates come out as
// they do over every row. A store failure is logged and lists no rows, as
// an account whose rows cannot be read shows none in the whole listing.
std::vector<CachedTransaction> newest_listed_rows(std::size_t newest, const AccountPlaces& places) {
  std::vector<CachedTransaction> rows;
  if (newest == 0) return rows;
  const auto place = [&places](const cache::DatedTransaction& dated) { return places.at(dated.tx.account_id); };
  Status read = cache::for_each_date_newest_first([&](std::vector<cache::DatedTransaction>&& day) {
    std::erase_if(day, [&places](const cache::DatedTransaction& dated) { return !places.contains(dated.tx.account_id); });
    std::sort(day.begin(), day.end(), [&place](const cache::DatedTransaction& a, const cache::DatedTransaction& b) {
      const std::size_t pa = place(a), pb = place(b);
      return pa != pb ? pa < pb : a.rowid < b.rowid;
    });
    std::vector<CachedTransaction> listed;
    listed.reserve(day.size());
    for (cache::DatedTransaction& dated : day) listed.push_back(std::move(dated.tx));
    cache::remove_pending_twins(listed);
    for (CachedTransaction& tx : listed) {
      if (rows.size() == newest) break;
      rows.push_back(std::move(tx));
    }
    return rows.size() < newest;
  });
  if (!read) {
    log::warn("[Teller] cached dashboard: newest rows unreadable: " + read.error());
    rows.clear();
  }
  return rows;
}

}  // namespace

Result<SharedText> cached_dashboard_text() {
  auto kept = kept_dashboard();
  if (!kept) return std::move(kept).take_error();
  // Shares the kept value and points at its text.
  return SharedText(*kept, &(*kept)->text);
}

Result<std::string> cached_dashboard_newest_text(std::size_t newest) {
  auto stored = stored_accounts();
  if (!stored) return std::move(stored).take_error();
  const std::vector<std::string> imported = imported_account_ids(*stored);
  if (stored->empty() && imported.empty()) return fail(kNoCache);
  std::vector<CachedTransaction> rows = newest_listed_rows(newest, account_places(*stored, imported));

  std::vector<json> imported_rows;
  for (const std::string& id : imported) imported_rows.push_back(imported_account_row(id));
  std::string out;
  out.reserve(1024 + 200 * rows.size());
  open_dashboard_text(out, accounts_member(std::move(*stored), std::move(imported_rows)));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    append_cached_transaction_row(out, rows[i]);
  }
  out += "]}";
  return out;
}

void warm_cached_dashboard() {
  // A store without accounts answers no_cache at once; nothing to keep then.
  (void)kept_dashboard();
}

}  // namespace wexo::teller::dashboard
