/*
 * Holds the two category lists that the sign rules test against and turns a transaction id into
 * its stored category. The resolve functions share one map lookup and treat a missing entry and an
 * empty category alike, so callers always get a non-empty category text. The monthly summaries use
 * the pair form, while the sign rules use the two membership tests.
 */
#include "teller/finance/categories.h"

#include <algorithm>
#include <iterator>

#include "common/text.h"

namespace wexo::teller::finance {
namespace {

constexpr std::string_view SPENDING_CATEGORIES[] = {
    "Food & Dining", "Groceries", "Shopping",  "Transportation", "Travel",
    "Entertainment", "Health & Medical", "Personal Care", "Education", "Housing",
    "Utilities & Phone", "Insurance", "Software & Subscriptions", "Charity & Gifts", "Business",
};

constexpr std::string_view NON_SPENDING_CATEGORIES[] = {"Investments", "Transfers & Fees"};

// Gives a pointer into the map, or null when the id is absent; it is valid only while that entry
// exists, so the callers copy what they return.
template <class Map>
const typename Map::mapped_type* find(const Map& map, std::string_view tx_id) {
  const auto it = map.find(std::string(tx_id));
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

bool is_spending_category(std::string_view category) {
  // The match is by exact bytes, so "groceries" is not a spending category, whereas
  // is_non_spending accepts "investments".
  return std::find(std::begin(SPENDING_CATEGORIES), std::end(SPENDING_CATEGORIES), category) !=
         std::end(SPENDING_CATEGORIES);
}

bool is_non_spending(std::string_view category) {
  return std::any_of(std::begin(NON_SPENDING_CATEGORIES), std::end(NON_SPENDING_CATEGORIES),
                     [&](std::string_view name) { return equals_ignoring_ascii_case(category, name); });
}

std::string resolve_category(const IntelligenceMap& intelligence, std::string_view tx_id) {
  const TxIntelligence* record = find(intelligence, tx_id);
  return record && !record->category.empty() ? record->category : std::string(kUncategorized);
}

std::string resolve_category_str(const CategoryMap& categories, std::string_view tx_id) {
  const std::string* category = find(categories, tx_id);
  return category && !category->empty() ? *category : std::string(kUncategorized);
}

std::pair<std::string, std::string> resolve_category_pair(const IntelligenceMap& intelligence,
                                                          std::string_view tx_id) {
  const TxIntelligence* record = find(intelligence, tx_id);
  if (!record) return {std::string(kUncategorized), ""};
  // An empty category does not discard the subcategory: the pair can be "Uncategorized" with a
  // non-empty second text.
  return {record->category.empty() ? std::string(kUncategorized) : record->category, record->subcategory};
}

}  // namespace wexo::teller::finance
