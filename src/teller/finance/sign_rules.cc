/*
 * Decides from account type, amount sign and "tx_type" whether a transaction is spending, income
 * or neither, and corrects categories that contradict the sign. Each amount rule is one template
 * behind two overloads, so JSON values and stored records follow the same logic. classify_tx_type
 * builds on those amount rules, while sign_guard works on plain texts and an amount and does not
 * use them.
 */
#include "teller/finance/sign_rules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/text.h"
#include "common/word_lists.h"
#include "teller/analytics/merchant.h"
#include "teller/finance/categories.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::finance {
namespace {

constexpr std::string_view INCOME_ACCOUNT_TYPES[] = {"checking", "savings", "depository"};

// Moving money between one's own accounts, whatever the sign.
constexpr std::string_view TRANSFER_DESCRIPTORS[] = {
    "ONLINE BANKING TRANSFER", "TRANSFER TO ACCT", "TRANSFER FROM ACCT", "TRANSFER TO CHK", "TRANSFER FROM CHK",
};

// Money out proposed as "Income" that pays a loan or a card.
constexpr std::string_view DEBT_PAYMENT_DESCRIPTORS[] = {
    "DES:COLLECTION", "DESCOLLECTION", "LOAN PMT", "CRCARDPMT",   "CARD PAYMENT",
    "DES:PAYMENT",    "E-PAYMENT",     "PAYMENT TO CRD", "BILL PAYMENT", "ACH PMT",
};

// The rules below read a transaction value and a stored record alike.
template <class Tx>
std::optional<double> spending_amount_of(const Tx& tx) {
  const auto amount = tx_amount(tx);
  if (!amount) return std::nullopt;
  const bool credit = tx_text(tx, "account_type") == "credit";
  const auto tx_type = tx_text(tx, "tx_type");
  if (tx_type == "transfer" || tx_type == "fee") return std::nullopt;
  // A credit charge of 40 gives 40 and a payment of -40 gives nothing; on any other account -40
  // gives 40.
  if (credit) return *amount > 0 ? amount : std::nullopt;
  if (*amount < 0) return -*amount;
  return std::nullopt;
}

template <class Tx>
std::optional<double> income_amount_of(const Tx& tx, const IncomeOverrides& overrides) {
  const auto amount = tx_amount(tx);
  if (!amount) return std::nullopt;
  const auto account_type = tx_text(tx, "account_type");
  if (!account_type || !is_one_of(*account_type, INCOME_ACCOUNT_TYPES)) return std::nullopt;
  // Written as a negated comparison so that NaN is rejected along with zero and negative amounts.
  if (!(*amount > 0)) return std::nullopt;
  // This must come before the "tx_type" test, or an override could not rescue a deposit typed
  // "transfer". The key is normalized and upper-cased, so the set's entries must have the same
  // form.
  if (!overrides.empty()) {
    const std::string key = ascii_upper(analytics::normalize_merchant(tx_text_or_empty(tx, "description")));
    if (overrides.contains(key)) return amount;
  }
  const auto tx_type = tx_text(tx, "tx_type");
  if (tx_type == "transfer" || tx_type == "refund" || tx_type == "fee") return std::nullopt;
  return amount;
}

}  // namespace

std::optional<double> spending_amount(const json& tx) { return spending_amount_of(tx); }
std::optional<double> spending_amount(const TxRecord& tx) { return spending_amount_of(tx); }

std::optional<double> income_amount_with_overrides(const json& tx, const IncomeOverrides& overrides) {
  return income_amount_of(tx, overrides);
}
std::optional<double> income_amount_with_overrides(const TxRecord& tx, const IncomeOverrides& overrides) {
  return income_amount_of(tx, overrides);
}

namespace {

template <class Tx>
std::string tx_type_of(std::string_view category, const Tx& tx) {
  // The category decides before the amount does: a deposit under "Investments" is a transfer, not
  // income.
  if (is_non_spending(category)) return "transfer";
  if (category == "Loan & Debt") return "transfer";
  if (income_amount_with_overrides(tx, {})) return "income";
  if (spending_amount(tx)) return "expense";
  // Reached when neither rule yields an amount, for example a zero amount, a card payment, or a
  // deposit already typed "refund".
  return "transfer";
}

}  // namespace

std::string classify_tx_type(std::string_view category, const json& tx) { return tx_type_of(category, tx); }

std::string classify_tx_type(std::string_view category, const TxRecord& tx) { return tx_type_of(category, tx); }

std::string sign_guard(std::string_view proposed, std::string_view account_type, std::string_view description,
                       std::string_view counterparty, double amount) {
  if (amount == 0 || !std::isfinite(amount)) return std::string(proposed);
  // Any type containing "credit" counts here, while spending_amount_of needs exactly "credit".
  const bool credit = ascii_lower(account_type).find("credit") != std::string::npos;
  const bool money_in = credit ? amount < 0 : amount > 0;
  const std::string d = ascii_upper(description);
  const std::string c = ascii_upper(counterparty);

  // Tested before the sign, so a matching description overrides the proposal for money in and
  // money out alike.
  if (contains_any(d, TRANSFER_DESCRIPTORS)) return "Transfers & Fees";
  if (money_in) {
    if (is_spending_category(proposed) || proposed == "Tax" || proposed == kUncategorized) return "Income";
    return std::string(proposed);
  }
  if (proposed == "Income") {
    // The counterparty is searched just for "COLLECTION"; the descriptor list applies to the
    // description.
    if (contains_any(d, DEBT_PAYMENT_DESCRIPTORS) || c.find("COLLECTION") != std::string::npos) return "Loan & Debt";
    return "Transfers & Fees";
  }
  return std::string(proposed);
}

}  // namespace wexo::teller::finance
