#include "teller/rules/learning.h"

#include <vector>

#include "common/json.h"
#include "common/log.h"
#include "common/text.h"
#include "teller/cache/category_rules.h"
#include "teller/rules/conditions.h"

namespace wexo::teller::rules {
namespace {

// A learned rule is created only once the merchant has this many stored
// transactions with the category, so that one stray override teaches
// nothing.
constexpr std::int64_t kMinimumExamples = 3;

const char* field_name(KeyField field) {
  return field == KeyField::Description ? "description" : "counterparty";
}

// Whether a learned condition's value covers the key: equal, or one holds
// the other, both in ASCII lower case.
bool covers(std::string_view value, std::string_view key) {
  const std::string v = ascii_lower(value);
  const std::string k = ascii_lower(key);
  return v == k || k.find(v) != std::string::npos || v.find(k) != std::string::npos;
}

// The first learned rule with a covering "contains" condition on the key's
// field, or null.
const cache::CategoryRule* covering_rule(const std::vector<cache::CategoryRule>& rules, const MerchantKey& key) {
  for (const cache::CategoryRule& rule : rules) {
    if (rule.source != "auto_learned") continue;
    for (const Condition& condition : parse_conditions(rule.conditions_json)) {
      if (condition.field == field_name(key.field) && condition.op == "contains" && covers(condition.value, key.text)) {
        return &rule;
      }
    }
  }
  return nullptr;
}

std::string learned_actions(std::string_view category, std::string_view subcategory) {
  json actions = json::array();
  actions.push_back({{"field", "category"}, {"value", category}});
  actions.push_back({{"field", "subcategory"}, {"value", subcategory}});
  return actions.dump();
}

std::string learned_conditions(const MerchantKey& key) {
  json conditions = json::array();
  conditions.push_back({{"field", field_name(key.field)}, {"op", "contains"}, {"value", key.text}});
  return conditions.dump();
}

}  // namespace

MerchantKey merchant_key(std::string_view description, std::string_view counterparty) {
  if (!counterparty.empty()) return {std::string(counterparty), KeyField::Counterparty};
  std::string letters(description.size(), ' ');
  for (std::size_t i = 0; i < description.size(); ++i) {
    const char c = description[i];
    if (is_ascii_letter(c)) letters[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::vector<std::string_view> words;
  for (std::string_view word : split_words(letters)) {
    if (word.size() < 2) continue;
    words.push_back(word);
    if (words.size() == 3) break;
  }
  return {join_words(words), KeyField::Description};
}

void auto_learn_from_override(std::string_view description, std::string_view counterparty,
                              std::string_view category, std::string_view subcategory) {
  const MerchantKey key = merchant_key(description, counterparty);
  if (key.text.empty() || category.empty()) return;

  auto rules = cache::list_rules();
  if (!rules) return;
  if (const cache::CategoryRule* rule = covering_rule(*rules, key)) {
    // The update's answer is dropped: learning never fails its override.
    (void)cache::update_rule(rule->id, rule->conditions_json, learned_actions(category, subcategory), rule->stage,
                             true);
    return;
  }

  auto examples = cache::count_merchant_transactions_in_category(ascii_lower(key.text), category);
  if (!examples || *examples < kMinimumExamples) return;
  (void)cache::create_rule(learned_conditions(key), learned_actions(category, subcategory), "default",
                           "auto_learned");
  log::info("[Rules] Auto-learned rule: '" + key.text + "' \u2192 " + std::string(category));
}

}  // namespace wexo::teller::rules
