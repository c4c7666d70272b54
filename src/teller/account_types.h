// The type of each stored bank account ("depository", "credit", ...), which
// decides the sign of its amounts (see finance/sign_rules.h).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "common/result.h"

namespace wexo::teller {

// Account type by account id.
using AccountTypes = std::unordered_map<std::string, std::string>;

// The type of every cached bank account and every imported account
// (load_accounts_with_imported). Fails with the engine's message when the
// store cannot be opened or the query prepared; unreadable rows are logged
// and left out. Takes the store's lock for each query.
Result<AccountTypes> load_account_types();

// True when `account_id` is a stored account of type exactly "credit", on
// which a positive amount is a charge.
bool is_credit_account(const AccountTypes& types, std::string_view account_id);

}  // namespace wexo::teller
