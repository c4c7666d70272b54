/*
 * Reads the JSON lists of a category rule into conditions and actions, and evaluates them for one
 * transaction. Both parsers work element by element, so one malformed entry is dropped and its
 * neighbours stay. eval_condition picks the transaction's value by field name and passes it with
 * the condition's value to the text or the amount operators. build_result folds the actions into a
 * single match. No state is kept between calls.
 */
#include "teller/rules/conditions.h"

#include <cmath>

#include "common/json.h"
#include "common/money.h"
#include "common/text.h"

namespace wexo::teller::rules {
namespace {

// A key's value as a rule text: strings as they are, numbers as their JSON
// text, everything else (missing, null, booleans, objects) empty.
std::string value_text(const json& element, const char* key) {
  auto it = element.find(key);
  if (it == element.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  // The number is written anew from its parsed value, so a stored 2.50 becomes "2.5".
  if (it->is_number()) return it->dump();
  return {};
}

// The string under `key`, or nothing when it is missing or not a string.
const json* string_member(const json& element, const char* key) {
  auto it = element.find(key);
  if (it == element.end() || !it->is_string()) return nullptr;
  // Points into `element`, so it may be used only while the parsed array is alive.
  return &*it;
}

json parse_array(std::string_view text) {
  json parsed = parse_or_null(text);
  if (!parsed.is_array()) return json::array();
  return parsed;
}

bool eval_amount_op(std::string_view op, double amount, double value) {
  if (op == "gt") return amount > value;
  if (op == "lt") return amount < value;
  if (op == "gte") return amount >= value;
  if (op == "lte") return amount <= value;
  // The tolerance absorbs the rounding of decimal amounts held as doubles: 12.50 "is" 12.504, but
  // 12.50 "is_not" 12.52.
  if (op == "is") return std::fabs(amount - value) < 0.01;
  if (op == "is_not") return std::fabs(amount - value) >= 0.01;
  return false;
}

}  // namespace

std::vector<Condition> parse_conditions(std::string_view conditions_json) {
  std::vector<Condition> conditions;
  // The loop keeps the temporary array alive until it ends, and the texts are copied out before
  // that.
  for (const json& element : parse_array(conditions_json)) {
    if (!element.is_object()) continue;
    const json* field = string_member(element, "field");
    const json* op = string_member(element, "op");
    if (!field || !op) continue;
    conditions.push_back({field->get<std::string>(), op->get<std::string>(), value_text(element, "value")});
  }
  return conditions;
}

std::vector<Action> parse_actions(std::string_view actions_json) {
  std::vector<Action> actions;
  for (const json& element : parse_array(actions_json)) {
    if (!element.is_object()) continue;
    const json* field = string_member(element, "field");
    if (!field) continue;
    actions.push_back({field->get<std::string>(), value_text(element, "value")});
  }
  return actions;
}

bool eval_string_op(std::string_view op, std::string_view text, std::string_view value) {
  if (op == "is") return text == value;
  if (op == "is_not") return text != value;
  // An empty value is found at position 0 of any text, so "contains" then holds whatever the text
  // is.
  if (op == "contains") return text.find(value) != std::string_view::npos;
  if (op == "does_not_contain") return text.find(value) == std::string_view::npos;
  return false;
}

bool eval_condition(const Condition& condition, const RuleSubject& subject) {
  if (condition.field == "description") {
    return eval_string_op(condition.op, ascii_lower(subject.description), ascii_lower(condition.value));
  }
  if (condition.field == "counterparty") {
    return eval_string_op(condition.op, ascii_lower(subject.counterparty), ascii_lower(condition.value));
  }
  if (condition.field == "account_id") return eval_string_op(condition.op, subject.account_id, condition.value);
  if (condition.field == "amount") return eval_amount_op(condition.op, subject.amount, parse_amt(condition.value));
  return false;
}

RuleMatch build_result(const std::vector<Action>& actions) {
  RuleMatch result;
  for (const Action& action : actions) {
    // An empty value replaces too: "Food" followed by "" for the same field ends empty.
    if (action.field == "category") result.category = action.value;
    if (action.field == "subcategory") result.subcategory = action.value;
  }
  return result;
}

}  // namespace wexo::teller::rules
