/*
 * Turns the page's category rule commands into calls on the rule store and wraps what comes back
 * as JSON. Listing converts the stored rules to the page's form, and testing is left wholly to the
 * matching code.
 */
#include "commands/teller/rules.h"

#include "teller/cache/category_rules.h"
#include "teller/rules/matching.h"
#include "teller/rules/rule_form.h"

namespace wexo::commands::teller {
namespace {

namespace cache = wexo::teller::cache;
namespace rules = wexo::teller::rules;

// Shared by create and update, so that a rule sent without a stage gets the same one from both.
constexpr const char* kDefaultStage = "default";

}  // namespace

Result<json> category_rules_list(const host::Call&) {
  auto listed = cache::list_rules();
  if (!listed) return std::move(listed).take_error();
  return json{{"rules", rules::rules_to_json(*listed)}};
}

Result<json> category_rules_create(const host::Call& call) {
  auto id = cache::create_rule(call.text("conditions_json"), call.text("actions_json"),
                               call.opt_text("stage").value_or(kDefaultStage), "manual");
  if (!id) return std::move(id).take_error();
  return json{{"id", std::move(*id)}, {"ok", true}};
}

Result<json> category_rules_update(const host::Call& call) {
  // An absent option means its default, not the stored value: an update without "enabled" turns a
  // disabled rule on, and one without "stage" moves the rule to "default".
  if (Status updated = cache::update_rule(call.text("id"), call.text("conditions_json"), call.text("actions_json"),
                                          call.opt_text("stage").value_or(kDefaultStage),
                                          call.opt_flag("enabled").value_or(true));
      !updated) {
    return std::move(updated).take_error();
  }
  return json{{"ok", true}};
}

Result<json> category_rules_delete(const host::Call& call) {
  if (Status deleted = cache::delete_rule(call.text("id")); !deleted) return std::move(deleted).take_error();
  return json{{"ok", true}};
}

Result<json> category_rules_test(const host::Call& call) { return rules::test_rule(call.text("id")); }

}  // namespace wexo::commands::teller
