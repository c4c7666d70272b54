// The parts of a category rule as the engine reads them: its conditions on
// a transaction's description, counterparty, account id and amount, and its
// actions that name a category and a subcategory.
//
// The rule rows keep both lists as JSON text (teller/cache/category_rules.h);
// reading them is lenient, so a rule whose text does not parse simply has no
// conditions (and never matches) or no actions. All functions are pure and
// thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wexo::teller::rules {

struct Condition {
  std::string field;  // "description", "counterparty", "account_id" or "amount"
  std::string op;
  std::string value;
};

struct Action {
  std::string field;  // only "category" and "subcategory" have an effect
  std::string value;
};

// What a matching rule gives a transaction; at least one text is non-empty.
struct RuleMatch {
  std::string category;
  std::string subcategory;
};

// The transaction values that conditions look at.
struct RuleSubject {
  std::string_view description;
  std::string_view counterparty;
  std::string_view account_id;
  double amount = 0;
};

// The conditions of a JSON array of {"field", "op", "value"} objects. Text
// that is not a JSON array gives no conditions; an element without a string
// "field" and "op" is dropped. A string "value" is taken as it is, a number
// as its JSON text (100 gives "100", so an amount condition compares with
// 100), anything else as the empty text.
std::vector<Condition> parse_conditions(std::string_view conditions_json);

// The actions of a JSON array of {"field", "value"} objects, read like
// parse_conditions: no string "field" drops the element, a number "value"
// gives its JSON text and any other non-string value the empty text.
std::vector<Action> parse_actions(std::string_view actions_json);

// A text operator with the transaction's text on the left: "is",
// "is_not", "contains", "does_not_contain"; any other name is false.
bool eval_string_op(std::string_view op, std::string_view text, std::string_view value);

// Whether the condition holds for the transaction. "description" and
// "counterparty" compare both sides in ASCII lower case, "account_id" as the
// texts are; "amount" reads the value as a decimal number (0 when it is not
// one, blanks and currency signs included) and knows "gt", "lt", "gte",
// "lte", and "is"/"is_not" within 0.01. An unknown field or operator (names
// compared exactly, case included) is false.
bool eval_condition(const Condition& condition, const RuleSubject& subject);

// The category and subcategory the actions set, in order, a later action
// replacing an earlier one; both empty when no action sets them.
RuleMatch build_result(const std::vector<Action>& actions);

}  // namespace wexo::teller::rules
