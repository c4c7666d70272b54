// Questions answered live by the bank: every linked account, one balance.
//
// Each builds a mutual-TLS client from the stored certificate and reads the
// enrollments' tokens, which are wiped after use. Thread-safe.
#pragma once

#include <string>
#include <string_view>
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

}  // namespace wexo::teller
