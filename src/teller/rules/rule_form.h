// The page's form of category rules.
#pragma once

#include <vector>

#include "common/json.h"
#include "teller/cache/category_rules.h"

namespace wexo::teller::rules {

// One object per rule, in the given order, with the keys "actions" and
// "conditions" (the stored JSON texts read as JSON; text that is not JSON
// gives an empty array), "created_at", "enabled" (a boolean), "id",
// "match_count", "sort_order", "source", "stage" and "updated_at".
json rules_to_json(const std::vector<cache::CategoryRule>& rules);

}  // namespace wexo::teller::rules
