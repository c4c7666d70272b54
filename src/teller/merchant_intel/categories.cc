/*
 * Turns a merchant profile's own category labels into one category, then adjusts it to the
 * transaction at hand. The profile comes from the memoised lookup; its display category is renamed
 * or, for "Financial", decided from merchant type and functional group, and the bank text then has
 * the last word. Canonicalisation must come before refinement, because refinement tests for the
 * canonical name "Transfers & Fees".
 */
#include "teller/merchant_intel/categories.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "common/text.h"
#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::merchant_intel {
namespace {

using Phrases = std::initializer_list<std::string_view>;

// Older or coarser display categories and their names in the list.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kRenamedCategories{{
    {"Government", "Tax"},
    {"Charity", "Charity & Gifts"},
    {"Health", "Health & Medical"},
    {"Auto & Transport", "Transportation"},
    {"Software & Tech", "Software & Subscriptions"},
}};

bool contains_any(std::string_view text, Phrases phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [text](std::string_view phrase) { return text.find(phrase) != std::string_view::npos; });
}

bool equals_any(std::string_view text, Phrases words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

// "Financial", decided by what the merchant is and does; first match wins.
std::string_view financial_category(std::string_view merchant_type, std::string_view functional_group) {
  // The word lists below are lower case, so both inputs are lowered first. The type must equal a
  // listed word, while the group needs only to contain one.
  const std::string mt = ascii_lower(merchant_type);
  const std::string fg = ascii_lower(functional_group);
  if (mt == "fee") return "Transfers & Fees";
  if (equals_any(mt, {"income", "payroll"})) return "Income";
  if (equals_any(mt, {"loan", "credit", "mortgage", "auto_loan", "credit_card_payment"})) return "Loan & Debt";
  // Reached only when the type decided nothing. A group "Stock Insurance" contains both "stock"
  // and "insurance" and yields Investments, because this test comes first.
  if (contains_any(fg, {"brokerage", "trading", "investment", "stock", "charting"})) return "Investments";
  if (contains_any(fg, {"insurance"})) return "Insurance";
  if (contains_any(fg, {"loan", "debt"})) return "Loan & Debt";
  return "Transfers & Fees";
}

bool is_payroll(std::string_view d) {
  // The space before PAYROLL keeps it a separate word, and the ends_with test catches it as the
  // last word, where no space or tab follows: "ACME PAYROLL" counts, "ACMEPAYROLL" does not.
  return contains_any(d, {"DES:PAYROLL", "DESPAYROLL", "DIRECT DEP", "DIR DEP", " PAYROLL ", " PAYROLL\t"}) ||
         d.ends_with(" PAYROLL");
}

bool is_debt_payment(std::string_view d) {
  return contains_any(d, {"E-PAYMENT", "DES:PAYMENT", "DESPAYMENT", "CRCARDPMT", "CARD PAYMENT", "BILL PAYMENT",
                          "ACH PMT", "PAYMENT TO CRD", "DES:ACH PMT"}) ||
         (contains_any(d, {"ACH HOLD"}) && contains_any(d, {"PAYMENT"}));
}

bool is_own_transfer(std::string_view d) {
  return contains_any(d, {"ONLINE BANKING TRANSFER", "TRANSFER TO ACCT", "TRANSFER FROM ACCT", "TRANSFER TO CHK",
                          "TRANSFER FROM CHK"});
}

}  // namespace

std::string canonicalize_category_with_fg(std::string_view display_category, std::string_view merchant_type,
                                          std::string_view functional_group) {
  if (display_category == "Financial") return std::string(financial_category(merchant_type, functional_group));
  for (const auto& [from, to] : kRenamedCategories) {
    if (display_category == from) return std::string(to);
  }
  return std::string(display_category);
}

std::string refine_category_with_context(std::string_view category, std::string_view description,
                                         std::string_view counterparty) {
  const std::string d = ascii_upper(description);
  const std::string c = ascii_upper(counterparty);
  // Collections are tested first, so a description with both DES:COLLECTION and DIRECT DEP becomes
  // Loan & Debt, not Income.
  if (contains_any(d, {"DES:COLLECTION", "DESCOLLECTION"}) || contains_any(c, {"COLLECTION"})) return "Loan & Debt";
  if (is_payroll(d)) return "Income";
  // Restricted to Transfers & Fees so that a merchant with a more specific category keeps it when
  // its bank text says BILL PAYMENT. It precedes the own-transfer test, which ignores the category
  // and would otherwise claim a text that matches both.
  if (category == "Transfers & Fees" && is_debt_payment(d)) return "Loan & Debt";
  if (is_own_transfer(d)) return "Transfers & Fees";
  return std::string(category);
}

std::optional<std::string> lookup_category_with_context(std::string_view merchant, std::string_view description,
                                                        std::string_view counterparty) {
  const std::optional<MerchantProfile> profile = lookup(merchant);
  if (!profile) return std::nullopt;
  const std::string category =
      canonicalize_category_with_fg(profile->display_category, profile->merchant_type, profile->functional_group);
  return refine_category_with_context(category, description, counterparty);
}

}  // namespace wexo::teller::merchant_intel
