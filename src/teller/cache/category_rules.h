// The rows of the user's category rules (`category_rules`) and every
// statement that reads or writes them. The rules engine parses the
// conditions and actions itself; here they stay JSON text.
//
// The table survives the wipe of user data, so rules outlive a change of
// user. Every operation is one statement under the store's lock.
// Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace wexo::teller::cache {

// One row of `category_rules`.
struct CategoryRule {
  std::string id;
  std::string stage;            // "pre", "default" or "post"; other texts rank last
  std::string conditions_json;  // JSON text of the condition list, as stored
  std::string actions_json;     // JSON text of the action list, as stored
  bool enabled = true;
  std::int32_t sort_order = 0;  // rank within a stage; nothing writes it after creation
  std::string source;           // "manual", or "auto_learned" for learned rules
  std::int64_t match_count = 0;
  std::string created_at;
  std::string updated_at;
};

// Every readable rule, ordered by stage ("pre", "default", "post", any other
// text last) and then by ascending `sort_order`; rows of one rank come in
// the database's order. A row that cannot be read as a CategoryRule (a NULL
// or a value of another storage class in any column, or `enabled` or
// `sort_order` outside the signed 32-bit range) is left out without a log
// line. Fails with the engine's message when the statement cannot be
// prepared.
Result<std::vector<CategoryRule>> list_rules();

// Inserts a rule with a new version-4 UUID as its id and the table's
// defaults for the other columns (enabled, sort order 0, match count 0,
// both times the database's current time); returns the id. The texts are
// stored unchanged, JSON or not. Fails with "Failed to create rule: " and
// the engine's message, or "conditions_json is nested deeper than 256
// levels" (likewise actions_json) for a text too deep to read safely.
Result<std::string> create_rule(std::string_view conditions_json, std::string_view actions_json, std::string_view stage,
                                std::string_view source);

// Replaces the rule's conditions, actions, stage and enabled flag and sets
// `updated_at` to the database's current time; `source`, `sort_order`,
// `match_count` and `created_at` stay. Fails with "Rule not found: " and the
// id when no row has it, or "Failed to update rule: " and the engine's
// message, or the refusal of a text too deep as create_rule gives it.
Status update_rule(std::string_view id, std::string_view conditions_json, std::string_view actions_json,
                   std::string_view stage, bool enabled);

// Adds 1 to the rule's match count in one statement. A failure is dropped:
// a missed count costs less than a failed match.
void increment_match_count(std::string_view id);

// Deletes the rule; an id that no row has succeeds. Fails with "Failed to
// delete rule: " and the engine's message.
Status delete_rule(std::string_view id);

// The number of stored transactions with a classification whose category
// is `category` (exact text) and whose lower-cased counterparty or
// description contains `lower_key` ("%" and "_" in it match only
// themselves). Fails with the engine's message.
Result<std::int64_t> count_merchant_transactions_in_category(std::string_view lower_key, std::string_view category);

// What a rule's test reads of one stored transaction.
struct RuleTestRow {
  std::string id;
  std::string account_id;
  std::string amount;  // the stored decimal text
  std::string date;
  std::string description;
  std::string counterparty;
};

// Every stored transaction (all accounts, pending and excluded ones
// included), newest date first in get_all_cached_transactions' order, handed
// to `take` one row at a time for as long as it answers true, so that a
// test that finds its matches among the newest rows reads those alone. A
// row that cannot be read is logged and left out; an error while stepping
// is logged and ends the reading. `take` runs under the store's lock, so it
// must not call the store. Fails with the engine's message when the store
// cannot be opened or the statement cannot be prepared.
Status for_each_rule_test_row(const std::function<bool(const RuleTestRow&)>& take);

}  // namespace wexo::teller::cache
