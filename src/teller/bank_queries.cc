/*
 * Asks the bank for linked accounts and balances using the stored credentials. The three functions
 * follow one path: load the credentials, build the client from their certificate and key, obtain a
 * token, send the request. A failure before the request ends the call. A failed request ends only
 * the single-balance call; the other two log it and go on with what remains.
 */
#include "teller/bank_queries.h"

#include <algorithm>
#include <cmath>

#include "common/bounded_concurrency.h"
#include "common/log.h"
#include "common/money.h"
#include "teller/client.h"
#include "teller/credentials.h"

namespace wexo::teller {
namespace {

// How many balances are asked at the same time.
constexpr std::size_t kBalancesAtOnce = 4;

// Borrows both: the account from the loaded credentials, the token from the call's token store.
// Both must stay in place until the last request has finished.
struct BalanceRequest {
  const TellerAccount* account;
  const std::string* token;
};

bool selected(const std::optional<std::vector<std::string>>& account_ids, const std::string& id) {
  return !account_ids || std::find(account_ids->begin(), account_ids->end(), id) != account_ids->end();
}

}  // namespace

Result<LinkedAccounts> fetch_linked_accounts() {
  auto creds = load_teller_creds();
  if (!creds) return std::move(creds).take_error();
  auto bank = client::build_mtls_client(creds->certificate_pem, creds->key_pem);
  if (!bank) return std::move(bank).take_error();
  LinkedAccounts linked;
  for (const TellerEnrollment& enrollment : creds->enrollments) {
    auto token = decrypt_token(enrollment.access_token_encrypted);
    if (!token) return std::move(token).take_error();
    auto listed = client::list_accounts(**bank, *token);
    // Wiped before the result is looked at, so the failure branch cannot skip it.
    wipe_secret(*token);
    if (!listed) {
      const std::string warning = enrollment.institution_name + ": " + listed.error();
      log::warn("[Teller] get_accounts error for " + warning);
      linked.warnings.push_back(warning);
      continue;
    }
    for (TellerAccount& account : *listed) {
      linked.accounts.push_back(EnrolledAccount{std::move(account), enrollment.enrollment_id});
    }
  }
  return linked;
}

Result<TellerBalance> fetch_balance(std::string_view account_id) {
  const std::string id(account_id);
  auto creds = load_teller_creds();
  if (!creds) {
    // The error text is read for the log before the result is moved from in the return; the order
    // matters here and in the branches below.
    log::error("[Teller] load_creds failed for balance: " + creds.error());
    return std::move(creds).take_error();
  }
  auto bank = client::build_mtls_client(creds->certificate_pem, creds->key_pem);
  if (!bank) {
    log::error("[Teller] mTLS client failed: " + bank.error());
    return std::move(bank).take_error();
  }
  auto token = find_token_for_account(creds->enrollments, id);
  if (!token) {
    log::error("[Teller] token lookup failed for " + id + ": " + token.error());
    return std::move(token).take_error();
  }
  auto balance = client::get_balance(**bank, *token, id);
  wipe_secret(*token);
  if (!balance) {
    log::error("[Teller] balance API failed for " + id + ": " + balance.error());
    return std::move(balance).take_error();
  }
  return balance;
}

Result<std::vector<AccountBalance>> fetch_all_balances(const std::optional<std::vector<std::string>>& account_ids) {
  auto creds = load_teller_creds();
  if (!creds) return std::move(creds).take_error();
  auto bank = client::build_mtls_client(creds->certificate_pem, creds->key_pem);
  if (!bank) return fail("Failed to build mTLS client: " + bank.error());

  // Every token first: one that does not decrypt ends the call, so no
  // request is spent on an answer that would be dropped.
  DecryptedTokens tokens;
  std::vector<BalanceRequest> requests;
  for (const TellerEnrollment& enrollment : creds->enrollments) {
    auto token = decrypt_token(enrollment.access_token_encrypted);
    if (!token) return std::move(token).take_error();
    // The address of this token is stored while later rounds add more, so keep() must return a
    // reference that remains valid as the store grows.
    const std::string& kept = tokens.keep(std::move(*token));
    for (const TellerAccount& account : enrollment.accounts) {
      if (selected(account_ids, account.id)) requests.push_back({&account, &kept});
    }
  }

  // One slot per request, each written by a single task, so the tasks need no lock among
  // themselves. The slots also keep request order whatever order the answers arrive in.
  std::vector<std::optional<Result<TellerBalance>>> answers(requests.size());
  // This must return only once the last task is done, because the loop below reads each slot
  // unconditionally and the tasks use locals by reference.
  run_bounded(requests.size(), kBalancesAtOnce, [&](std::size_t i) {
    answers[i].emplace(client::get_balance(**bank, *requests[i].token, requests[i].account->id));
  });

  std::vector<AccountBalance> balances;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const TellerAccount& account = *requests[i].account;
    const Result<TellerBalance>& answer = *answers[i];
    if (!answer) {
      log::warn("Balance fetch failed for " + account.id + ": " + answer.error());
      // The result can therefore be shorter than the list of requests; callers should match by id,
      // not by position.
      continue;
    }
    double available = parse_amt(answer->available);
    // Taking the absolute value first makes the sign the bank uses irrelevant: 250 and -250 both
    // become -250.
    if (account.type == "credit") available = -std::abs(available);
    balances.emplace_back(account.id, available);
  }
  return balances;
}

}  // namespace wexo::teller
