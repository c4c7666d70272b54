// Category rule matching: the categoriser and smart analysis ask it for a
// transaction's category, and the rule test of the page lists what a rule
// would categorise.
//
// Rules are read afresh from the store at every call (so a rule created or
// disabled a moment ago counts at once), taken in list order (stage, then
// sort order); only enabled rules with at least one condition take part, all
// of whose conditions must hold, and whose actions give a category or a
// subcategory. The first such rule wins and its match count goes up by one.
// Thread-safe; no sequence of store statements here is atomic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/rules/conditions.h"

namespace wexo::teller::rules {

// One transaction handed to apply_rules_batch.
struct RuleTransaction {
  std::string id;
  std::string description;
  std::string counterparty;
  std::string amount;  // decimal text; text that is no number counts as 0
  std::string account_id;
};

// The first matching rule's category and subcategory, counting the match;
// nothing when no rule matches or the rules cannot be read.
std::optional<RuleMatch> match_transaction(std::string_view description, std::string_view counterparty,
                                           std::string_view amount, std::string_view account_id);

// Every transaction that a rule matches, by id, with the first matching
// rule's category and subcategory; each match counts for its rule. The rules
// are read once for the whole batch. A repeated id keeps its last entry.
std::unordered_map<std::string, RuleMatch> apply_rules_batch(const std::vector<RuleTransaction>& transactions);

// The page's rule test: {"match_count", "matches", "rule_id"} with the
// stored transactions (newest first, at most 20) that the rule `rule_id`
// matches by itself, whatever the other rules would do, each as {"amount",
// "counterparty", "current_category", "date", "description", "id"}, where
// "current_category" is the stored classification's category (empty
// without one). The rule matches as in matching, so a disabled rule lists
// nothing. A test counts no match. Fails with "Rule not found: " and the id,
// or the store's message when the rules or transactions cannot be read.
Result<json> test_rule(std::string_view rule_id);

}  // namespace wexo::teller::rules
