/*
 * Carries whole rule sets between the page's JSON and the store. Saving checks and completes a
 * copy of each rule first and makes one store call at the end, so a bad element anywhere in the
 * array leaves the stored set as it was.
 */
#include "teller/notifications/rules.h"

#include <string>
#include <utility>
#include <vector>

#include "common/uuid.h"
#include "teller/cache/notifications.h"

namespace wexo::teller::notifications {
namespace {

namespace store = ::wexo::teller::cache;

// True when the rule asks to look further ahead than a year. Only whole
// numbers are read as day counts; the store saves any other value as 3.
bool looks_too_far(const json& rule) {
  const auto days = rule.find("days_before_due");
  if (days == rule.end() || !days->is_number_integer()) return false;
  // Compared as unsigned because a value of 2^63 or more would turn negative as int64 and slip
  // under the limit.
  if (days->is_number_unsigned()) return days->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxDaysBeforeDue);
  return days->get<std::int64_t>() > kMaxDaysBeforeDue;
}

}  // namespace

Result<json> get_rules() {
  auto rules = store::get_notification_rules();
  if (!rules) return std::move(rules).take_error();
  return json{{"ok", true}, {"rules", std::move(*rules)}};
}

Result<json> set_rules(const json& rules) {
  if (!rules.is_array()) return fail("rules must be an array");
  std::vector<json> copies;
  copies.reserve(rules.size());
  for (const json& element : rules) {
    if (!element.is_object() && !element.is_null()) return fail("each rule must be an object or null");
    json rule = element.is_null() ? json::object() : element;
    if (looks_too_far(rule)) return fail("days_before_due must be at most " + std::to_string(kMaxDaysBeforeDue));
    // The id is added to the copy, as the caller's array is const. An id already given is kept,
    // and repeated ids are not looked for.
    if (find_text(rule, "rule_id").value_or("").empty()) rule["rule_id"] = new_uuid_v4();
    copies.push_back(std::move(rule));
  }
  if (Status saved = store::set_notification_rules(copies); !saved) return std::move(saved).take_error();
  return json{{"ok", true}, {"rule_count", copies.size()}};
}

}  // namespace wexo::teller::notifications
