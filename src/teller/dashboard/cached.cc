#include "teller/dashboard/cached.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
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
#include "teller/dashboard/rows.h"
#include "teller/imported_accounts.h"

namespace wexo::teller::dashboard {
namespace {

// The stored accounts, failing as the dashboard does when they cannot be read.
Result<std::vector<json>> stored_accounts() {
  auto accounts = cache::load_cached_accounts();
  if (!accounts) {
    log::warn("[Teller] cached dashboard: accounts unreadable: " + accounts.error());
    return fail(kNoCache);
  }
  return std::move(*accounts);
}

// The place of each listed account's id in the listing: the stored accounts
// in their order, then the imported ones. Among equal dates the listing
// keeps this order.
using AccountPlaces = std::unordered_map<std::string, std::size_t>;

// What the cached dashboard lists: the accounts member, and where each
// listed account's rows go among equal dates.
struct ListedAccounts {
  json accounts;           // the JSON array: the stored accounts, then the imported ones
  std::size_t stored = 0;  // how many of them are stored accounts
  AccountPlaces places;
};

Result<ListedAccounts> listed_accounts() {
  auto stored = stored_accounts();
  if (!stored) return std::move(stored).take_error();
  const std::vector<std::string> imported = imported_account_ids(*stored);
  if (stored->empty() && imported.empty()) return fail(kNoCache);
  ListedAccounts listed{json::array(), stored->size(), {}};
  for (json& account : *stored) {
    if (const auto id = find_text(account, "id")) listed.places.try_emplace(std::string(*id), listed.places.size());
    listed.accounts.push_back(std::move(account));
  }
  for (const std::string& id : imported) {
    listed.places.try_emplace(id, listed.places.size());
    listed.accounts.push_back(imported_account_row(id));
  }
  return listed;
}

// The listing's rows, newest first, handed to `take` a date at a time while
// it answers true: read from the store's date index, a date taken whole so
// that the pending-twin rule (whose key holds the date) and the order among
// equal dates (account order, then the store's) come out as they would over
// every row at once, and nothing but one date's rows is held. Fails with the
// store's message; the rows handed over before a failure stay handed over.
Status for_each_listed_date(const AccountPlaces& places,
                            const std::function<bool(std::vector<CachedTransaction>&&)>& take) {
  const auto place = [&places](const cache::DatedTransaction& dated) { return places.at(dated.tx.account_id); };
  return cache::for_each_date_newest_first([&](std::vector<cache::DatedTransaction>&& day) {
    std::erase_if(day,
                  [&places](const cache::DatedTransaction& dated) { return !places.contains(dated.tx.account_id); });
    std::sort(day.begin(), day.end(), [&place](const cache::DatedTransaction& a, const cache::DatedTransaction& b) {
      const std::size_t pa = place(a), pb = place(b);
      return pa != pb ? pa < pb : a.rowid < b.rowid;
    });
    std::vector<CachedTransaction> listed;
    listed.reserve(day.size());
    for (cache::DatedTransaction& dated : day) listed.push_back(std::move(dated.tx));
    cache::remove_pending_twins(listed);
    return listed.empty() || take(std::move(listed));
  });
}

// Logs the listing: a store failure of the rows, after which the listing
// shows the rows read before it (as an account whose rows cannot be read
// shows none), and the numbers of stored accounts and of rows.
void log_listing(const Status& read, const ListedAccounts& listed, std::size_t rows) {
  if (!read) log::warn("[Teller] cached dashboard: rows unreadable: " + read.error());
  log::info("[Teller] cached dashboard: " + std::to_string(listed.stored) + " accounts, " + std::to_string(rows) +
            " transactions");
}

// The text up to the first row: the accounts, then the opening of the
// transactions.
void open_dashboard_text(std::string& out, const json& accounts) {
  out += "{\"accounts\":";
  out += accounts.dump(-1, ' ', false, json::error_handler_t::replace);
  out += ",\"from_cache\":true,\"transactions\":[";
}

// The cached dashboard's text.
struct WrittenDashboard {
  std::string text;
};

Result<WrittenDashboard> written_dashboard() {
  auto listed = listed_accounts();
  if (!listed) return std::move(listed).take_error();
  // The rows are not counted ahead: the last text's size, with a margin,
  // is reserved, so that right after a write the text is written without
  // growing (a doubling would hold the old buffer and one twice its size).
  static std::atomic<std::size_t> last_size{0};
  WrittenDashboard written;
  std::string& out = written.text;
  const std::size_t expected = last_size.load();
  out.reserve(expected + expected / 16 + 4096);
  open_dashboard_text(out, listed->accounts);
  std::size_t rows = 0;
  const Status read = for_each_listed_date(listed->places, [&](std::vector<CachedTransaction>&& day) {
    for (const CachedTransaction& tx : day) {
      if (rows++ > 0) out += ',';
      append_cached_transaction_row(out, tx);
    }
    return true;
  });
  log_listing(read, *listed, rows);
  out += "]}";
  // Kept for as long as the store is unchanged: room it did not fill is
  // given back when it is much.
  if (out.capacity() > out.size() + out.size() / 8) out.shrink_to_fit();
  last_size.store(out.size());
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

Result<json> cached_dashboard() {
  auto listed = listed_accounts();
  if (!listed) return std::move(listed).take_error();
  json transactions = json::array();
  const Status read = for_each_listed_date(listed->places, [&](std::vector<CachedTransaction>&& day) {
    for (CachedTransaction& tx : day) transactions.push_back(cached_transaction_row(tx, std::move(tx.category)));
    return true;
  });
  log_listing(read, *listed, transactions.size());
  return json{
      {"accounts", std::move(listed->accounts)}, {"from_cache", true}, {"transactions", std::move(transactions)}};
}

Result<SharedText> cached_dashboard_text() {
  auto kept = kept_dashboard();
  if (!kept) return std::move(kept).take_error();
  // Shares the kept value and points at its text.
  return SharedText(*kept, &(*kept)->text);
}

Result<std::string> cached_dashboard_newest_text(std::size_t newest) {
  auto listed = listed_accounts();
  if (!listed) return std::move(listed).take_error();
  std::string out;
  out.reserve(1024 + 200 * std::min<std::size_t>(newest, 10000));
  open_dashboard_text(out, listed->accounts);
  std::size_t rows = 0;
  if (newest > 0) {
    const std::size_t opened = out.size();
    Status read = for_each_listed_date(listed->places, [&](std::vector<CachedTransaction>&& day) {
      for (const CachedTransaction& tx : day) {
        if (rows == newest) break;
        if (rows++ > 0) out += ',';
        append_cached_transaction_row(out, tx);
      }
      return rows < newest;
    });
    if (!read) {
      // As before: a failure lists no rows rather than some of them.
      log::warn("[Teller] cached dashboard: newest rows unreadable: " + read.error());
      out.resize(opened);
    }
  }
  out += "]}";
  return out;
}

void warm_cached_dashboard() {
  // A store without accounts answers no_cache at once; nothing to keep then.
  (void)kept_dashboard();
}

}  // namespace wexo::teller::dashboard
