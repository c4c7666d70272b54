// Questions answered live by the bank: every linked account, one balance.
//
// Each builds a mutual-TLS client from the stored certificate and reads the
// enrollments' tokens, which are wiped after use. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "teller/records.h"

namespace wexo::teller {

struct EnrolledAccount {
  TellerAccount account;
  std::string enrollment_id;
};

struct LinkedAccounts {
  std::vector<EnrolledAccount> accounts;  // in enrollment order, then the bank's order
  std::vector<std::string> warnings;      // "<institution>: <error>" for each bank that failed
};

// The accounts of every linked bank, fetched now. A bank whose listing fails
// becomes a warning; fails with the credentials' or the client's text, or
// when a token does not decrypt.
Result<LinkedAccounts> fetch_linked_accounts();

// The balance of `account_id`, fetched now with the token of the enrollment
// that lists it. Fails with the credentials', the client's, the token
// lookup's or the bank's text (each logged).
Result<TellerBalance> fetch_balance(std::string_view account_id);

// Account id and available balance (0 when it does not read as a number),
// made negative for an account of type exactly "credit", so that debt counts
// against cash.
using AccountBalance = std::pair<std::string, double>;

// The available balance of every stored account of every enrollment, or,
// with `account_ids`, of those accounts only (an empty list asks for none),
// fetched now, several accounts at a time: enrollments in stored order, then
// their stored accounts in order. An account whose balance request fails is
// left out with the warning "Balance fetch failed for <id>: <error>". Fails
// with the credentials' text, "Failed to build mTLS client: <reason>" or the
// text of a token that does not decrypt (before any request is sent).
Result<std::vector<AccountBalance>> fetch_all_balances(
    const std::optional<std::vector<std::string>>& account_ids = std::nullopt);

}  // namespace wexo::teller
