#include "teller/dashboard/live.h"

#include <string>
#include <utility>

#include "common/log.h"
#include "teller/bills/auto_events.h"
#include "teller/cache/accounts.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/client.h"
#include "teller/credentials.h"
#include "teller/dashboard/account_jobs.h"
#include "teller/dashboard/account_storage.h"
#include "teller/dashboard/imported_accounts.h"
#include "teller/dashboard/merchant_categories.h"
#include "teller/dashboard/outcome_fold.h"
#include "teller/dashboard/perf_lines.h"
#include "teller/dashboard/rows.h"

namespace wexo::teller::dashboard {
namespace {

void perf(const std::string& line) { write_line("[Teller][perf] " + line); }

finance::IntelligenceMap stored_classifications() {
  auto loaded = cache::load_all_tx_intelligence();
  return loaded ? std::move(*loaded) : finance::IntelligenceMap{};
}

std::vector<json> transaction_rows(const std::vector<TellerTransaction>& txs, const finance::CategoryMap& shown,
                                   const finance::CategoryMap& display_names) {
  std::vector<json> rows;
  rows.reserve(txs.size());
  for (const TellerTransaction& tx : txs) {
    const auto name = display_names.find(tx.id);
    rows.push_back(live_transaction_row(tx, finance::resolve_category_str(shown, tx.id),
                                        name == display_names.end() ? nullptr : &name->second));
  }
  return rows;
}

json to_array(std::vector<json>& rows) {
  json array = json::array();
  for (json& row : rows) array.push_back(std::move(row));
  return array;
}

}  // namespace

Result<json> live_dashboard() {
  const Clock::time_point started = Clock::now();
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
  perf("creds+mtls ready in " + elapsed_since(started) + " (" + std::to_string(creds->enrollments.size()) +
       " enrollments)");

  DecryptedTokens tokens;
  AccountJobs planned = plan_account_jobs(creds->enrollments, tokens);
  perf("built " + std::to_string(planned.jobs.size()) + " account futures in " + elapsed_since(started) +
       ", awaiting join_all");

  Clock::time_point phase = Clock::now();
  std::vector<AccountOutcome> outcomes = run_account_jobs(**bank, planned.jobs);
  perf("join_all returned in " + elapsed_since(phase));

  FoldedAccounts folded;
  folded.failed_accounts = std::move(planned.failed_accounts);
  fold_outcomes(outcomes, folded);
  perf("result fold done in " + elapsed_since(started));

  // The import's accounts are listed with their stored rows, which then take
  // the same path as the bank accounts' stored rows; they are never stored
  // as accounts nor snapshotted, having no balance.
  ImportedAccounts imported = load_imported_accounts(folded.accounts);
  folded.transactions.reserve(folded.transactions.size() + imported.transactions.size());
  for (CachedTransaction& tx : imported.transactions) folded.transactions.push_back(std::move(tx).into_teller());

  phase = Clock::now();
  const std::size_t dropped = cache::remove_pending_twins(folded.transactions);
  if (dropped > 0) log::info("[Teller] dedup: dropped " + std::to_string(dropped) + " pending txns that have posted twins");
  perf("pending/posted dedup in " + elapsed_since(phase) + " (dropped " + std::to_string(dropped) + ")");

  AccountTypes account_types = account_types_of(folded.accounts);
  account_types.merge(account_types_of(imported.accounts));

  phase = Clock::now();
  const finance::IntelligenceMap stored = stored_classifications();
  perf("load_all_tx_intelligence in " + elapsed_since(phase) + " (" + std::to_string(stored.size()) + " entries)");

  phase = Clock::now();
  const MerchantPass pass = merchant_pass(folded.transactions, account_types);
  perf("merchant pass in " + elapsed_since(phase) + " (" + std::to_string(folded.transactions.size()) + " txns, " +
       std::to_string(pass.unique_merchants) + " unique merchants, " + std::to_string(pass.categories.size()) +
       " categorized)");

  phase = Clock::now();
  const std::unordered_set<std::string> overrides = cache::manual_override_tx_ids();
  const finance::CategoryMap shown = shown_categories(pass.categories, stored, overrides);
  perf("intel_categories build in " + elapsed_since(phase));

  phase = Clock::now();
  const std::vector<TxIntelligence> changed =
      classifications_to_write(folded.transactions, pass.categories, stored, overrides, account_types);
  if (!changed.empty()) {
    cache::save_tx_intelligence(changed);
    log::info("[Teller] dashboard wrote back " + std::to_string(changed.size()) + " sign-corrected categories");
  }
  perf("writeback in " + elapsed_since(phase));

  phase = Clock::now();
  std::vector<json> rows = transaction_rows(folded.transactions, shown, pass.display_names);
  perf("transactions_out map in " + elapsed_since(phase));

  phase = Clock::now();
  json transactions = rows_in_order(rows, newest_first_order(folded.transactions));
  perf("sort in " + elapsed_since(phase));

  phase = Clock::now();
  cache::upsert_cached_accounts(folded.accounts);
  perf("upsert_cached_accounts in " + elapsed_since(phase));

  store_balance_snapshots(folded.accounts);
  // The bill events inferred from recurring charges follow the data just
  // stored; a failure never fails the dashboard.
  if (auto refreshed = bills_calendar::refresh_auto_bill_events_from_seed(); !refreshed) {
    log::warn("[BillsCalendar] auto refresh during dashboard sync failed: " + refreshed.error());
  }

  const std::size_t account_count = folded.accounts.size() + imported.accounts.size();
  const std::size_t failed_count = folded.failed_accounts.size();
  write_line("[Teller] dashboard: " + std::to_string(account_count) + " accounts, " +
             std::to_string(transactions.size()) + " transactions, " + std::to_string(failed_count) +
             " failed — TOTAL " + elapsed_since(started));
  json accounts = to_array(folded.accounts);
  for (json& account : imported.accounts) accounts.push_back(std::move(account));
  return json{{"accounts", std::move(accounts)},
              {"failed_accounts", to_array(folded.failed_accounts)},
              {"transactions", std::move(transactions)}};
}

}  // namespace wexo::teller::dashboard
