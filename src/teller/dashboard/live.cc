#include "teller/dashboard/live.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/log.h"
#include "teller/bills/auto_events.h"
#include "teller/cache/accounts.h"
#include "teller/cache/classification_categories.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/client.h"
#include "teller/credentials.h"
#include "teller/dashboard/account_jobs.h"
#include "teller/dashboard/account_rows.h"
#include "teller/dashboard/account_storage.h"
#include "teller/dashboard/imported_accounts.h"
#include "teller/dashboard/live_bills.h"
#include "teller/dashboard/merchant_categories.h"
#include "teller/dashboard/outcome_fold.h"
#include "teller/dashboard/perf_lines.h"
#include "teller/dashboard/rows.h"
#include "teller/imported_accounts.h"

namespace wexo::teller::dashboard {
namespace {

void perf(const std::string& line) { write_line("[Teller][perf] " + line); }

// Transaction id to its stored classification's category.
finance::CategoryMap stored_classifications() {
  auto loaded = cache::load_all_tx_categories();
  return loaded ? std::move(*loaded) : finance::CategoryMap{};
}

std::size_t categorised_count(const ShownCategories& categories) {
  return categories.at.size() - static_cast<std::size_t>(std::count(categories.at.begin(), categories.at.end(), nullptr));
}

json to_array(std::vector<json>& rows) {
  json array = json::array();
  for (json& row : rows) array.push_back(std::move(row));
  return array;
}

// What the live dashboard lists once the refresh is done, before it is
// written as a value or as text.
struct LiveListing {
  Clock::time_point started;
  std::vector<json> accounts;  // the bank's accounts, then the imported ones
  std::vector<json> failed_accounts;
  std::vector<TellerTransaction> transactions;  // pending twins removed
  std::vector<std::uint32_t> newest_first;      // positions in `transactions`
  ShownCategories shown;                        // by position in `transactions`
  // By position in `transactions`, viewing `merchants`.
  DisplayNames display_names;
  MerchantFields merchants;
  // For the bills pass: where the store holds each transaction, whether
  // that is known for certain, the stored rows of accounts not listed, the
  // number of stored rows read, and the stored categories of the new rows.
  std::vector<RowPlace> places;
  bool places_exact = false;
  std::vector<UnlistedRow> unlisted;
  std::size_t stored_count = 0;
  finance::CategoryMap fresh_categories;
};

// The shown categories, with the changed classifications written back: what
// the merchant pass derived, under the user's manual choices. The pass's
// categories become the shown ones without a copy; the stored
// classifications are dropped on return, before the caller goes on to the
// store's other writes.
ShownCategories categorise(const std::vector<TellerTransaction>& txs, const AccountTypes& account_types,
                                LiveListing& listing) {
  // The stored categories and the user's choices are read, and the list put
  // in its order, while the merchant pass, which reads no store, runs beside.
  finance::CategoryMap stored;
  std::unordered_set<std::string> overrides;
  MerchantPass pass;
  {
    const std::jthread reading([&stored, &overrides, &txs, &listing] {
      Clock::time_point phase = Clock::now();
      stored = stored_classifications();
      overrides = cache::manual_override_tx_ids();
      perf("stored categories in " + elapsed_since(phase) + " (" + std::to_string(stored.size()) + " entries)");
      phase = Clock::now();
      listing.newest_first = newest_first_order(txs);
      perf("sort in " + elapsed_since(phase));
    });
    const Clock::time_point phase = Clock::now();
    pass = merchant_pass(txs, account_types);
    perf("merchant pass in " + elapsed_since(phase) + " (" + std::to_string(txs.size()) + " txns, " +
         std::to_string(pass.merchants.size()) + " unique merchants, " + std::to_string(categorised_count(pass.categories)) +
         " categorized)");
  }
  for (std::size_t at = 0; at < txs.size(); ++at) {
    if (!listing.places[at].fresh) continue;
    if (const auto found = stored.find(txs[at].id); found != stored.end()) {
      listing.fresh_categories.emplace(txs[at].id, found->second);
    }
  }

  Clock::time_point phase = Clock::now();
  if (const std::vector<TxIntelligence> changed =
          classifications_to_write(txs, pass.categories, stored, overrides, account_types);
      !changed.empty()) {
    cache::save_tx_intelligence(changed);
    std::unordered_set<std::string_view> written;
    written.reserve(changed.size());
    for (const TxIntelligence& record : changed) written.insert(record.tx_id);
    for (std::size_t at = 0; at < txs.size(); ++at) listing.places[at].written = written.contains(txs[at].id);
    log::info("[Teller] dashboard wrote back " + std::to_string(changed.size()) + " sign-corrected categories");
  }
  perf("writeback in " + elapsed_since(phase));

  phase = Clock::now();
  ShownCategories shown = shown_categories(txs, std::move(pass.categories), stored, overrides);
  perf("intel_categories build in " + elapsed_since(phase));
  listing.display_names = std::move(pass.display_names);
  listing.merchants = std::move(pass.merchants);
  return shown;
}

// The stored rows of the accounts listed neither as bank accounts nor as
// imported ones (an enrollment whose token did not decrypt), moved into
// `unlisted`: the bills read every stored row.
void keep_unlisted_rows(StoredRows& stored, const std::vector<json>& listed, const std::vector<std::string>& imported,
                        std::vector<UnlistedRow>& unlisted) {
  std::unordered_set<std::string_view> listed_ids(imported.begin(), imported.end());
  for (const json& account : listed) {
    if (const auto id = find_text(account, "id")) listed_ids.insert(*id);
  }
  for (auto& [account_id, rows] : stored.by_account) {
    if (listed_ids.contains(account_id)) continue;
    for (CachedTransaction* tx : rows) {
      unlisted.push_back(UnlistedRow{static_cast<std::uint32_t>(tx - stored.rows.data()), std::move(*tx)});
    }
  }
}

// The refresh: the bank asked, the store brought up to date, the rows
// gathered. Each intermediate list is dropped as soon as the next step no
// longer needs it: at a hundred thousand rows each holds tens of megabytes.
Result<LiveListing> refreshed_listing() {
  LiveListing listing;
  listing.started = Clock::now();
  perf("dashboard START");

  auto creds = load_teller_creds();
  if (!creds) {
    write_line("[Teller] dashboard load_creds: " + creds.error());
    return std::move(creds).take_error();
  }
  auto bank = client::build_mtls_client(creds->certificate_pem, creds->key_pem);
  if (!bank) {
    write_line("[Teller] dashboard mTLS: " + bank.error());
    return std::move(bank).take_error();
  }
  perf("creds+mtls ready in " + elapsed_since(listing.started) + " (" + std::to_string(creds->enrollments.size()) +
       " enrollments)");

  DecryptedTokens tokens;
  AccountJobs planned = plan_account_jobs(creds->enrollments, tokens);
  perf("built " + std::to_string(planned.jobs.size()) + " account futures in " + elapsed_since(listing.started) +
       ", awaiting join_all");

  Clock::time_point phase = Clock::now();
  FoldedAccounts folded;
  std::vector<json> imported_accounts;
  {
    // Every stored row in one pass: one account's rows read apart cost a
    // sort of that account's rows each.
    StoredRows stored = read_stored_rows();
    perf("stored rows read in " + elapsed_since(phase) + " (" + std::to_string(stored.rows.size()) + " txns)");
    {
      std::vector<AccountOutcome> outcomes = run_account_jobs(**bank, planned.jobs, stored);
      perf("join_all returned in " + elapsed_since(phase));
      folded.failed_accounts = std::move(planned.failed_accounts);
      fold_outcomes(outcomes, stored, folded);
    }  // the outcomes' id sets go here
    perf("result fold done in " + elapsed_since(listing.started));

    // The import's accounts are listed with their stored rows, which then
    // take the same path as the bank accounts' stored rows; they are never
    // stored as accounts nor snapshotted, having no balance.
    const std::vector<std::string> imported_ids = imported_account_ids(folded.accounts);
    std::size_t imported_rows = 0;
    for (const std::string& id : imported_ids) {
      imported_accounts.push_back(imported_account_row(id));
      if (const auto found = stored.by_account.find(id); found != stored.by_account.end()) {
        imported_rows += found->second.size();
      }
    }
    folded.transactions.reserve(folded.transactions.size() + imported_rows);
    folded.places.reserve(folded.transactions.capacity());
    for (const std::string& id : imported_ids) {
      for (CachedTransaction* tx : rows_of(stored, id)) {
        const auto order = static_cast<std::uint32_t>(tx - stored.rows.data());
        folded.places.push_back(RowPlace{order, false, tx->excluded, tx->source_type == "import", false});
        folded.transactions.push_back(std::move(*tx).into_teller());
      }
    }
    keep_unlisted_rows(stored, folded.accounts, imported_ids, listing.unlisted);
    listing.stored_count = stored.rows.size();
  }  // the stored rows, their texts moved out, go here

  phase = Clock::now();
  const std::size_t dropped = remove_pending_twins(folded);
  if (dropped > 0) log::info("[Teller] dedup: dropped " + std::to_string(dropped) + " pending txns that have posted twins");
  perf("pending/posted dedup in " + elapsed_since(phase) + " (dropped " + std::to_string(dropped) + ")");

  AccountTypes account_types = account_types_of(folded.accounts);
  account_types.merge(account_types_of(imported_accounts));
  listing.places = std::move(folded.places);
  listing.places_exact = folded.places_exact;
  listing.shown = categorise(folded.transactions, account_types, listing);

  phase = Clock::now();
  cache::upsert_cached_accounts(folded.accounts);
  perf("upsert_cached_accounts in " + elapsed_since(phase));

  store_balance_snapshots(folded.accounts);
  listing.accounts = std::move(folded.accounts);
  for (json& account : imported_accounts) listing.accounts.push_back(std::move(account));
  listing.failed_accounts = std::move(folded.failed_accounts);
  listing.transactions = std::move(folded.transactions);
  return listing;
}

// The bill events inferred from recurring charges follow the data just
// stored; a failure never fails the dashboard. Called once every row and
// account is written. The listing with the unlisted rows is the store's
// rows as they now stand, unless the fold could not be sure of it; then the
// bills read the store.
void log_bill_events_refresh(const Result<std::size_t>& refreshed, Clock::time_point started) {
  if (!refreshed) log::warn("[BillsCalendar] auto refresh during dashboard sync failed: " + refreshed.error());
  perf("bill events refresh in " + elapsed_since(started));
}

// From the listing, whose places are exact.
void refresh_bill_events(const LiveListing& listing) {
  const Clock::time_point phase = Clock::now();
  const ListedRows rows{listing.transactions, listing.places, listing.unlisted,
                        listing.stored_count, listing.shown,  listing.fresh_categories};
  log_bill_events_refresh(
      bills_calendar::refresh_auto_bill_events([&rows](const auto& take) { each_listed_bill_source(rows, take); }),
      phase);
}

// From the store, once the listing is gone, so that the bills' own reading
// of every stored row does not come on top of it.
void refresh_bill_events_from_store() {
  const Clock::time_point phase = Clock::now();
  log_bill_events_refresh(bills_calendar::refresh_auto_bill_events_from_seed(), phase);
}

// The category shown for the transaction at `position`, "Uncategorized"
// when it has none or an empty one, without a copy.
const std::string& shown_category_of(const LiveListing& listing, std::size_t position) {
  static const std::string uncategorized(finance::kUncategorized);
  const std::string* shown = shown_category(listing.shown, position);
  return shown == nullptr || shown->empty() ? uncategorized : *shown;
}

const std::string* display_name_of(const LiveListing& listing, std::size_t position) {
  return position < listing.display_names.size() ? listing.display_names[position] : nullptr;
}

// The counts of the closing timing line.
struct Totals {
  Clock::time_point started;
  std::size_t accounts = 0;
  std::size_t transactions = 0;
  std::size_t failed = 0;
};

Totals totals_of(const LiveListing& listing) {
  return {listing.started, listing.accounts.size(), listing.transactions.size(), listing.failed_accounts.size()};
}

void log_total(const Totals& totals) {
  write_line("[Teller] dashboard: " + std::to_string(totals.accounts) + " accounts, " +
             std::to_string(totals.transactions) + " transactions, " + std::to_string(totals.failed) +
             " failed — TOTAL " + elapsed_since(totals.started));
}

// The listing as the dashboard's value. Moves the account rows out and
// reads nothing else that the bills pass reads meanwhile.
json dashboard_value(LiveListing& listing) {
  const Clock::time_point phase = Clock::now();
  json transactions = json::array();
  transactions.get_ref<json::array_t&>().reserve(listing.transactions.size());
  for (const std::uint32_t at : listing.newest_first) {
    const TellerTransaction& tx = listing.transactions[at];
    transactions.push_back(
        live_transaction_row(tx, shown_category_of(listing, at), display_name_of(listing, at)));
  }
  perf("transactions_out map in " + elapsed_since(phase));
  return json{{"accounts", to_array(listing.accounts)},
              {"failed_accounts", to_array(listing.failed_accounts)},
              {"transactions", std::move(transactions)}};
}

// About the length of the transactions' rows as text, a little over: their
// texts as they are, quoted, with a row's keys and punctuation, and a
// sixty-fourth more for the escapes that quotes and control characters need.
std::size_t rows_text_length(const LiveListing& listing) {
  static const std::string kName;
  std::string named_row;
  append_live_transaction_row(named_row, TellerTransaction{}, kName, &kName);
  std::string unnamed_row;
  append_live_transaction_row(unnamed_row, TellerTransaction{}, kName, nullptr);
  std::size_t length = 0;
  for (std::size_t at = 0; at < listing.transactions.size(); ++at) {
    const TellerTransaction& tx = listing.transactions[at];
    const std::string* name = display_name_of(listing, at);
    length += 1 + (name ? named_row.size() + name->size() : unnamed_row.size()) + tx.id.size() + tx.amount.size() +
              tx.date.size() + tx.description.size() + tx.account_id.size() + tx.counterparty.size() +
              tx.status.size() + shown_category_of(listing, at).size();
  }
  return length + length / 64;
}

// The listing as the dashboard's text, as dashboard_value.
std::string dashboard_text(LiveListing& listing) {
  const Clock::time_point phase = Clock::now();
  std::string out = "{\"accounts\":";
  out += to_array(listing.accounts).dump(-1, ' ', false, json::error_handler_t::replace);
  out += ",\"failed_accounts\":";
  out += to_array(listing.failed_accounts).dump(-1, ' ', false, json::error_handler_t::replace);
  out += ",\"transactions\":[";
  // Reserved whole: a text of twenty megabytes growing by doubling would
  // hold the old and the new storage at once.
  out.reserve(out.size() + 2 + rows_text_length(listing));
  bool first = true;
  for (const std::uint32_t at : listing.newest_first) {
    if (!first) out += ',';
    first = false;
    const TellerTransaction& tx = listing.transactions[at];
    append_live_transaction_row(out, tx, shown_category_of(listing, at), display_name_of(listing, at));
  }
  out += "]}";
  perf("transactions_out text in " + elapsed_since(phase));
  return out;
}

// The refresh, its listing written by `write` while the bill events are
// refreshed from it on a thread of their own (both only read what the other
// reads; the listing goes once both are done), or, when its places are not
// exact, from the store once the listing is gone.
template <class Write>
auto live_dashboard_written(Write write) -> Result<decltype(write(std::declval<LiveListing&>()))> {
  auto listing = refreshed_listing();
  if (!listing) return std::move(listing).take_error();
  const Totals totals = totals_of(*listing);
  const bool from_listing = listing->places_exact;
  std::optional<decltype(write(*listing))> written;
  {
    std::jthread bills;
    if (from_listing) bills = std::jthread([&listing] { refresh_bill_events(*listing); });
    written.emplace(write(*listing));
  }
  *listing = {};  // its lists go here
  if (!from_listing) refresh_bill_events_from_store();
  log_total(totals);
  return std::move(*written);
}

}  // namespace

Result<json> live_dashboard() { return live_dashboard_written(dashboard_value); }

Result<std::string> live_dashboard_text() { return live_dashboard_written(dashboard_text); }

}  // namespace wexo::teller::dashboard
