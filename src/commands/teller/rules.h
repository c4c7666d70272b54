// The page's category rule commands: list, create, update, delete, test.
// The condition and action texts are stored as given, unchecked.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"rules": [each rule in the page's form, in list order]}.
Result<json> category_rules_list(const host::Call& call);

// Stores a "manual" rule in `stage` ("default" when absent); answers {"id",
// "ok": true}. Rejects with "Failed to create rule: " and the store's
// message.
Result<json> category_rules_create(const host::Call& call);

// Replaces the rule's conditions, actions, stage ("default" when absent) and
// enabled flag (true when absent); answers {"ok": true}. Rejects with "Rule
// not found: " and the id, or "Failed to update rule: " and the store's
// message.
Result<json> category_rules_update(const host::Call& call);

// Deletes the rule, also an unknown id; answers {"ok": true}. Rejects with
// "Failed to delete rule: " and the store's message.
Result<json> category_rules_delete(const host::Call& call);

// The stored transactions the rule matches, at most 20, as {"match_count",
// "matches", "rule_id"}; counts no match. Rejects with "Rule not found: "
// and the id.
Result<json> category_rules_test(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kRuleCommands[] = {
    {"category_rules_list", {}, category_rules_list},
    {"category_rules_create", {arg::text("conditions_json"), arg::text("actions_json"), arg::opt_text("stage")},
     category_rules_create},
    {"category_rules_update",
     {arg::text("id"), arg::text("conditions_json"), arg::text("actions_json"), arg::opt_text("stage"),
      arg::opt_flag("enabled")},
     category_rules_update},
    {"category_rules_delete", {arg::text("id")}, category_rules_delete},
    {"category_rules_test", {arg::text("id")}, category_rules_test},
};

}  // namespace wexo::commands::teller
