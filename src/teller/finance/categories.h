// The category vocabulary of the sign rules, and the category of a
// transaction from its stored classification.
//
// Pure and thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "teller/types.h"

namespace wexo::teller::finance {

// Classifications by transaction id, as the store loads them.
using IntelligenceMap = std::unordered_map<std::string, TxIntelligence>;
// Category texts by transaction id.
using CategoryMap = std::unordered_map<std::string, std::string>;

inline constexpr std::string_view kUncategorized = "Uncategorized";

// True for one of the fifteen spending categories, exactly as written
// ("Food & Dining", "Groceries", ..., "Business").
bool is_spending_category(std::string_view category);

// True for "Investments" and "Transfers & Fees", ignoring ASCII case.
bool is_non_spending(std::string_view category);

// The category of the classification of `tx_id` when it has a non-empty one;
// "Uncategorized" otherwise.
std::string resolve_category(const IntelligenceMap& intelligence, std::string_view tx_id);
std::string resolve_category_str(const CategoryMap& categories, std::string_view tx_id);

// resolve_category and the classification's subcategory (empty without a
// classification).
std::pair<std::string, std::string> resolve_category_pair(const IntelligenceMap& intelligence,
                                                          std::string_view tx_id);

}  // namespace wexo::teller::finance
