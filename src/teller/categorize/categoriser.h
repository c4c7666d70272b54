// The transaction categoriser: one category of the category list for every
// transaction of a batch.
//
// Each transaction tries, in this order, the cheap and certain sources: its
// merchant profile, the user's category rules, the payee cache; only what
// none of them knows goes to the language model, in one request per run
// with each distinct payee asked once. Profile, cache and model answers pass
// through sign_guard; a rule's category is taken as the user wrote it.
// Every category settled from a profile, a rule or the model is remembered
// in the payee cache under the transaction's payee-cache key.
//
// Bank descriptions reach the prompt as data: each payee is one numbered
// line, its control and line-break characters turned into blanks, so no
// description can add lines of its own. Of the reply only category names of
// the list are used; nothing of it is executed or shown.
//
// Stores no classification (the caller does); the only store write on its
// path is the rule match count. Never fails: a source that fails is skipped
// and logged with the tag "[Categorizer]".
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "teller/categorize/payee_cache.h"

namespace wexo::teller::categorize {

// One transaction handed to the categoriser.
struct CategorizeInput {
  std::string description;
  std::string counterparty;  // empty when the bank gave none
  std::string category;      // the caller's current category; not read here
  std::string tx_type;       // the bank's transaction type; not read here
  std::string account_type;  // "depository", "credit", ...; empty when unknown
  double amount = 0.0;       // signed, as the bank gives it
};

// The category list, in the prompt's order.
inline constexpr std::array<std::string_view, 20> kCategoryList = {
    "Food & Dining",     "Groceries", "Shopping",  "Transportation",           "Travel",
    "Entertainment",     "Health & Medical",       "Utilities & Phone",        "Housing",
    "Income",            "Insurance", "Education", "Software & Subscriptions", "Tax",
    "Loan & Debt",       "Investments",            "Charity & Gifts",          "Transfers & Fees",
    "Personal Care",     "Business"};

// One category per input, same order and length; "Uncategorized" where
// nothing could place it. Loads the payee cache at the start and saves it
// at the end of every run (also for an empty list). Makes at most one model
// request (none when every input is placed locally or no model is set up).
// Blocking; runs may overlap (the later cache save wins).
std::vector<std::string> categorize_transactions(const std::vector<CategorizeInput>& inputs);

// The model step: `payees` maps each payee-cache key to the payee's display
// name. Reads the model settings (balanced tier, then power) and sends one
// prompt with the payees in ascending key order. Answers a category of the
// list for every key the model placed; keys it left out give no entry, and
// no settings or a failed request give an empty map (logged). Blocking.
PayeeCache ai_categorize_batch(const std::map<std::string, std::string>& payees);

// The prompt for the payees' display names, numbered from 1 in the given
// order, one line each.
std::string categorize_prompt(const std::vector<std::string>& names);

// The model's reply read against `keys` (the payee-cache keys in prompt
// order, number 1 first): key to category for every member whose name is a
// number of the list and whose value is exactly a category of the list.
// A reply in a code fence is read inside it; a reply cut off before its end
// (at the model's token limit) gives its complete members. Anything else
// that is not one JSON object gives an empty map (logged). Never fails.
PayeeCache parse_ai_response(std::string_view reply, const std::vector<std::string>& keys);

}  // namespace wexo::teller::categorize
