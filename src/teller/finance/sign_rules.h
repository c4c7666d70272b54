// The sign rules that every money figure of Wexo rests on: which
// transactions count as spending or income and by how much, which of the
// kinds "income", "expense" and "transfer" a transaction is, and how a
// proposed category is corrected against the sign of its amount.
//
// Sign convention of "amount": on a credit account (account type exactly
// "credit") a positive amount is a charge and a negative one a payment or
// refund; on every other account a negative amount is money out and a
// positive one money in.
//
// Transactions are analytics transaction values (tx_value.h) or stored
// records that read as the same values (tx_record.h). All functions
// are pure and thread-safe; none fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/json.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::finance {

// Merchant keys (upper case) whose deposits always count as income.
using IncomeOverrides = std::unordered_set<std::string>;

// The spent amount (positive): a charge on a credit account or money out of
// any other account; nothing without a readable amount, for "tx_type"
// "transfer" or "fee", or for money in.
std::optional<double> spending_amount(const json& tx);
std::optional<double> spending_amount(const TxRecord& tx);

// The received amount (positive): money into a "checking", "savings" or
// "depository" account. A deposit whose merchant key is in `overrides`
// counts whatever its "tx_type"; otherwise "transfer", "refund" and "fee"
// are no income.
std::optional<double> income_amount_with_overrides(const json& tx, const IncomeOverrides& overrides);
std::optional<double> income_amount_with_overrides(const TxRecord& tx, const IncomeOverrides& overrides);

// "transfer" for the categories "Transfers & Fees" and "Investments" (any
// ASCII case) and "Loan & Debt" (exact); else "income" or "expense" by the
// amount rules; else "transfer".
std::string classify_tx_type(std::string_view category, const json& tx);
std::string classify_tx_type(std::string_view category, const TxRecord& tx);

// The `proposed` category corrected against the sign of `amount`: transfer
// descriptors give "Transfers & Fees"; money in turns a spending category,
// "Tax" or "Uncategorized" into "Income"; money out turns "Income" into
// "Loan & Debt" (for payment descriptors) or "Transfers & Fees". Money in
// means a negative amount when `account_type` contains "credit" in any ASCII
// case, a positive one otherwise. A zero or non-finite amount changes nothing.
std::string sign_guard(std::string_view proposed, std::string_view account_type, std::string_view description,
                       std::string_view counterparty, double amount);

}  // namespace wexo::teller::finance
