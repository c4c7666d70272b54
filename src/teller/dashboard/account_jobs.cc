/*
 * Turns enrollments into one job per account, then asks the bank for several accounts at once.
 * Planning decrypts each enrollment's token once and gives its jobs a pointer to the kept copy, so
 * the token store must outlive the run. Each job reads its account's stored rows first, because
 * their ids tell the transaction sync what is already known. The outcomes carry both bank results,
 * failed or not, for the caller to fold.
 */
#include "teller/dashboard/account_jobs.h"

#include <cstddef>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

#include "common/bounded_concurrency.h"
#include "common/log.h"
#include "teller/credentials.h"
#include "teller/dashboard/perf_lines.h"
#include "teller/dashboard/rows.h"

namespace wexo::teller::dashboard {

AccountJobs plan_account_jobs(const std::vector<TellerEnrollment>& enrollments, DecryptedTokens& tokens) {
  AccountJobs planned;
  for (const TellerEnrollment& enrollment : enrollments) {
    auto token = decrypt_token(enrollment.access_token_encrypted);
    if (!token) {
      log::error("[Teller] dashboard decrypt_token for " + enrollment.enrollment_id + ": " + token.error());
      for (const TellerAccount& account : enrollment.accounts) {
        planned.failed_accounts.push_back(
            failed_account_row(account, enrollment.institution_name, "Session expired: " + token.error()));
      }
      continue;
    }
    // All jobs of this enrollment share this one string, so the reference must stay good while
    // later enrollments add their tokens.
    const std::string& kept = tokens.keep(std::move(*token));
    for (const TellerAccount& account : enrollment.accounts) {
      planned.jobs.push_back(AccountJob{account, enrollment.enrollment_id, enrollment.institution_name, &kept});
    }
  }
  return planned;
}

namespace {

AccountOutcome run_one(const client::BankClient& bank, const AccountJob& job, const StoredRows& stored) {
  const Clock::time_point started = Clock::now();
  const std::string label = job.account.id + " (" + job.account.name + ")";
  write_line("[Teller][perf] acct " + label + " future START");

  std::vector<CachedTransaction*> stored_rows = rows_of(stored, job.account.id);
  const std::size_t stored_count = stored_rows.size();
  std::optional<Result<TellerBalance>> balance;
  std::optional<Result<std::vector<TellerTransaction>>> fresh;
  std::string cached_ids_time;
  Clock::time_point requests_started;
  {
    // The ids are needed only while the bank is asked for what is new.
    std::unordered_set<std::string> stored_ids;
    stored_ids.reserve(stored_rows.size());
    for (const CachedTransaction* tx : stored_rows) stored_ids.insert(tx->id);
    cached_ids_time = elapsed_since(started);
    requests_started = Clock::now();
    // The thread fills `balance`, declared outside this block, while the transactions are fetched
    // on the current thread. Its destructor joins at the closing brace, even if the sync throws,
    // so `balance` is neither read early nor destroyed while in use.
    std::jthread balance_request([&] { balance.emplace(client::get_balance(bank, *job.token, job.account.id)); });
    fresh.emplace(client::sync_account_transactions(bank, *job.token, job.account.id, stored_ids));
  }  // the balance request has ended here
  const std::string requests_time = elapsed_since(requests_started);

  write_line("[Teller][perf] acct " + label + " cached_ids=" + cached_ids_time + " bal+txns=" + requests_time +
             " total_future=" + elapsed_since(started) + " cached_count=" + std::to_string(stored_count));
  return AccountOutcome{job.account,  job.enrollment_id,   job.institution_name, std::move(stored_rows),
                        stored_count, std::move(*balance), std::move(*fresh)};
}

}  // namespace

std::vector<AccountOutcome> run_account_jobs(const client::BankClient& bank, const std::vector<AccountJob>& jobs,
                                             const StoredRows& stored) {
  std::vector<std::optional<AccountOutcome>> slots(jobs.size());
  // Each call fills only the slot of its own index, so the workers need no lock and job 2 ending
  // before job 0 still lands third.
  run_bounded(jobs.size(), kAccountsAtOnce, [&](std::size_t i) { slots[i].emplace(run_one(bank, jobs[i], stored)); });
  std::vector<AccountOutcome> outcomes;
  outcomes.reserve(slots.size());
  // Dereferencing relies on run_bounded having run every index to its end before it returned.
  for (auto& slot : slots) outcomes.push_back(std::move(*slot));
  return outcomes;
}

}  // namespace wexo::teller::dashboard
