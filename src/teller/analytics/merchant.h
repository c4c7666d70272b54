// The merchant key: the short upper-case text that one bank description
// yields ("NETFLIX", "WHOLE FOODS", "BLUE BOTTLE COFFEE"), free of payment
// processor prefixes, ACH fields, domain suffixes, store and card numbers,
// dates, state and country codes and corporate suffixes. Everything that
// groups, compares or looks up transactions by merchant uses this key, so
// its output is a fixed contract: a different key splits one merchant in two.
//
// All functions are pure and thread-safe; no state, no I/O.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace wexo::teller::analytics {

// The ACH descriptor keywords, in the order in which they are tried (also by
// extract_ach_des).
inline constexpr std::array<std::string_view, 27> ACH_DES_KEYWORDS = {
    "PAYMENT",  "COLLECTION", "INSURANCE", "PAYROLL",    "PURCHASE",   "TRANSFER",   "REVERSAL",
    "HEALTHCARE", "AUTOPAY",  "EPAYMENT",  "REFUND",     "CREDIT",     "DEBIT",      "DIVIDEND",
    "INTEREST", "BENEFITS",   "PENSION",   "SALARY",     "WAGE",       "ACH PMT",    "DIRECT PAY",
    "RETRY PMNT", "RETURN FEE", "REDEPCHECK", "SOC SEC", "TAX PMT",    "CONTRIBUTION",
};

// The merchant key of `description` (any UTF-8 text): upper-case ASCII
// letters, digits, "-", "&", "'", "/" and single blanks, or, for an ACH
// company name, whatever other characters that name held. The empty text
// means that nothing identifying was left. Never fails.
std::string normalize_merchant(std::string_view description);

// Helpers of normalize_merchant, exposed for their tests.

// The full name of a known abbreviation ("AMZN MKTP" gives "AMAZON") when
// `upper` equals one exactly; otherwise a copy of `upper`.
std::string expand_abbreviation(std::string_view upper);

// The words of `text` joined with single blanks, each word's first character
// upper-cased by the full Unicode mapping (one character may become several)
// and its other characters with only A-Z lower-cased. It differs from
// title_case_words (common/text.h), which lower-cases the rest by the full
// Unicode mapping, because merchant keys are compared after it as ASCII.
std::string title_case(std::string_view text);

// True for "US", "UK", "GB", "USA" and "CAN".
bool is_country_code(std::string_view token);

}  // namespace wexo::teller::analytics
