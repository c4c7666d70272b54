// The order in which category trends are listed: the biggest rise first.
#pragma once

#include <vector>

#include "common/json.h"

namespace wexo::teller::analytics {

// Sorts `trends` (objects with "category", "this_month", "three_month_avg"
// and "delta") stably by "delta" descending. The key of a trend is its
// "delta" text without its leading '+' signs, read as a number; a missing
// "delta", one that is not a JSON string, or one that does not read counts
// as 0. Pure on its argument; thread-safe for distinct lists.
void sort_category_trends(std::vector<json>& trends);

}  // namespace wexo::teller::analytics
