#include "teller/bank_queries.h"

#include "common/log.h"
#include "teller/client.h"
#include "teller/credentials.h"

namespace wexo::teller {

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

}  // namespace wexo::teller
