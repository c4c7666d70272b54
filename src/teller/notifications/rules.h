// The notification rules as the page reads and replaces them: a whole set at
// a time, in the order of the last save (teller/cache/notifications.h gives
// a rule's fields). Thread-safe.
#pragma once

#include <cstdint>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::notifications {

// The longest look-ahead of a "bill_due" rule: a year of due dates.
inline constexpr std::int64_t kMaxDaysBeforeDue = 365;

// {"ok": true, "rules": [...]}, every stored rule. Fails with the store's
// error.
Result<json> get_rules();

// Replaces every rule with the elements of `rules` (a JSON array of rule
// objects; null counts as an empty object), each without a non-empty text
// "rule_id" given a new UUID, and answers {"ok": true, "rule_count"}.
// Fails, before anything is deleted, with "rules must be an array", "each
// rule must be an object or null" or "days_before_due must be at most 365";
// then with the store's error (the previous rules stay).
Result<json> set_rules(const json& rules);

}  // namespace wexo::teller::notifications
