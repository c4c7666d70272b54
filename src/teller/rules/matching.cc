/*
 * Finds the category rule that applies to a transaction and lists the stored transactions that one
 * rule would catch. Rules go through prepare, which parses their lists once and drops those that
 * cannot take part, and holds then tests a prepared rule against a subject. Single and batch
 * matching share first_match, which also counts the match. The rule test calls holds directly, so
 * it shares the matching logic but leaves the counts alone.
 */
#include "teller/rules/matching.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/money.h"
#include "teller/cache/category_rules.h"
#include "teller/cache/intelligence.h"

namespace wexo::teller::rules {
namespace {

// The rule test lists this many transactions at most.
constexpr std::size_t kTestMatchLimit = 20;

// An enabled rule with its lists parsed once.
struct PreparedRule {
  // A copy, because the stored rule it comes from is gone once prepared_rules returns.
  std::string id;
  std::vector<Condition> conditions;
  RuleMatch result;
};

std::optional<PreparedRule> prepare(const cache::CategoryRule& rule) {
  if (!rule.enabled) return std::nullopt;
  PreparedRule prepared{rule.id, parse_conditions(rule.conditions_json), build_result(parse_actions(rule.actions_json))};
  // Needed because holds finds nothing to refuse in an empty list and would accept any
  // transaction.
  if (prepared.conditions.empty()) return std::nullopt;
  // One of the two texts is enough, so a rule may set a subcategory and leave the category empty.
  if (prepared.result.category.empty() && prepared.result.subcategory.empty()) return std::nullopt;
  return prepared;
}

std::vector<PreparedRule> prepared_rules() {
  std::vector<PreparedRule> prepared;
  auto rules = cache::list_rules();
  // To the callers an unreadable rule table looks the same as one without rules: nothing matches.
  if (!rules) return prepared;
  // The list order must be kept, since it decides which of several matching rules wins.
  for (const cache::CategoryRule& rule : *rules) {
    if (auto ready = prepare(rule)) prepared.push_back(std::move(*ready));
  }
  return prepared;
}

bool holds(const PreparedRule& rule, const RuleSubject& subject) {
  for (const Condition& condition : rule.conditions) {
    if (!eval_condition(condition, subject)) return false;
  }
  return true;
}

// The first rule that holds for the subject, its match counted.
const PreparedRule* first_match(const std::vector<PreparedRule>& rules, const RuleSubject& subject) {
  for (const PreparedRule& rule : rules) {
    if (!holds(rule, subject)) continue;
    // Counted once per matched transaction: a batch of five that one rule catches adds five to it.
    cache::increment_match_count(rule.id);
    return &rule;
  }
  return nullptr;
}

}  // namespace

std::optional<RuleMatch> match_transaction(std::string_view description, std::string_view counterparty,
                                           std::string_view amount, std::string_view account_id) {
  const std::vector<PreparedRule> rules = prepared_rules();
  const PreparedRule* rule = first_match(rules, {description, counterparty, account_id, parse_amt(amount)});
  if (!rule) return std::nullopt;
  return rule->result;
}

std::unordered_map<std::string, RuleMatch> apply_rules_batch(const std::vector<RuleTransaction>& transactions) {
  std::unordered_map<std::string, RuleMatch> matched;
  const std::vector<PreparedRule> rules = prepared_rules();
  if (rules.empty()) return matched;
  for (const RuleTransaction& tx : transactions) {
    // The subject only borrows the texts of `tx`, which outlives this pass of the loop.
    const RuleSubject subject{tx.description, tx.counterparty, tx.account_id, parse_amt(tx.amount)};
    // With a repeated id the later match overwrites the earlier one, yet both have been counted; a
    // later entry that matches nothing leaves the earlier result in place.
    if (const PreparedRule* rule = first_match(rules, subject)) matched[tx.id] = rule->result;
  }
  return matched;
}

Result<json> test_rule(std::string_view rule_id) {
  auto rules = cache::list_rules();
  if (!rules) return std::move(rules).take_error();
  const cache::CategoryRule* named = nullptr;
  for (const cache::CategoryRule& rule : *rules) {
    if (rule.id == rule_id) {
      named = &rule;
      break;
    }
  }
  if (!named) return fail("Rule not found: " + std::string(rule_id));

  // The stored rows are read newest date first and only until the listed
  // matches are found: a rule that matches recent rows reads few of them.
  std::vector<cache::RuleTestRow> matched;
  // A rule that prepare refuses is no error here: the answer simply has no matches.
  const std::optional<PreparedRule> rule = prepare(*named);
  if (rule) {
    Status read = cache::for_each_rule_test_row([&](const cache::RuleTestRow& tx) {
      if (holds(*rule, {tx.description, tx.counterparty, tx.account_id, parse_amt(tx.amount)})) matched.push_back(tx);
      // The answer tells the reader whether to go on; the 20th match makes it false.
      return matched.size() < kTestMatchLimit;
    });
    if (!read) return std::move(read).take_error();
  }
  // The categories of the few matches alone, as stored (empty without a
  // classification).
  std::vector<std::string> ids;
  for (const cache::RuleTestRow& tx : matched) ids.push_back(tx.id);
  auto categories = cache::load_tx_categories(ids);
  if (!categories) return std::move(categories).take_error();

  json matches = json::array();
  for (const cache::RuleTestRow& tx : matched) {
    const auto category = categories->find(tx.id);
    matches.push_back({{"amount", tx.amount},
                       {"counterparty", tx.counterparty},
                       {"current_category", category == categories->end() ? std::string() : category->second},
                       {"date", tx.date},
                       {"description", tx.description},
                       {"id", tx.id}});
  }
  // Braced initialisers are evaluated left to right, so the size is read before `matches` is moved
  // away. It counts the listed rows and therefore stops at 20, however many more the rule would
  // match.
  return json{{"match_count", matches.size()}, {"matches", std::move(matches)}, {"rule_id", rule_id}};
}

}  // namespace wexo::teller::rules
