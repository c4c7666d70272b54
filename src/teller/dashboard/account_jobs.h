// The bank side of one live dashboard refresh: one job per stored account of
// every enrollment whose token decrypts, run against the bank concurrently.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/client.h"
#include "teller/credentials.h"
#include "teller/dashboard/account_rows.h"
#include "teller/records.h"
#include "teller/types.h"

namespace wexo::teller::dashboard {

// How many accounts are asked at the same time.
inline constexpr std::size_t kAccountsAtOnce = 4;

struct AccountJob {
  TellerAccount account;
  std::string enrollment_id;
  std::string institution_name;
  const std::string* token = nullptr;  // owned by the call's DecryptedTokens
};

struct AccountJobs {
  std::vector<AccountJob> jobs;       // enrollments in stored order, then their stored accounts
  std::vector<json> failed_accounts;  // one row per account of an enrollment whose token did not decrypt
};

// Decrypts each enrollment's token in stored order. An enrollment whose token
// does not decrypt is logged at error level and gives a failed-account row
// "Session expired: <reason>" per stored account and no job. Never fails.
AccountJobs plan_account_jobs(const std::vector<TellerEnrollment>& enrollments, DecryptedTokens& tokens);

struct AccountOutcome {
  TellerAccount account;
  std::string enrollment_id;
  std::string institution_name;
  // The account's stored rows, read before the bank was asked, in the order
  // get_cached_transactions gives them, and their number; empty when the
  // store could not be read. They view the caller's list of every stored
  // row (account_rows.h). Read once: the fold lists these rows, which the
  // new ones (whose ids are not among them) leave as they were.
  std::vector<CachedTransaction*> stored_rows;
  std::size_t stored_count = 0;
  Result<TellerBalance> balance;
  Result<std::vector<TellerTransaction>> new_transactions;
};

// Runs every job, kAccountsAtOnce accounts at a time, each account's stored
// rows taken from `stored`, which must outlive the outcomes; within a job
// the balance and the transactions not yet stored are asked for at the same
// time, and a failure of one does not stop the other. Answers one outcome
// per job, in job order whatever the order in which they end. Writes the
// per-account "[Teller][perf] acct ..." lines to standard error.
// Thread-safe.
std::vector<AccountOutcome> run_account_jobs(const client::BankClient& bank, const std::vector<AccountJob>& jobs,
                                             const StoredRows& stored);

}  // namespace wexo::teller::dashboard
