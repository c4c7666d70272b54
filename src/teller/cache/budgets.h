// Monthly budgets (`budget_months`, `budget_categories`).
//
// A month row is keyed by the caller's month text ("YYYY-MM" by convention,
// neither checked nor normalised); a category row by its `id` and also
// unique per (month, category). The store checks no values: names, modes
// and amounts are kept as given, a closed month can still be written, and
// the rollover amounts are computed by the callers. No operation writes
// `spent`, so every category row reads 0 there.
//
// Every operation takes the store's lock for its whole run (connection.h).
// Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// {"month_info": {...}, "categories": [...]} for `month`: the month's row
// ("month", "income_planned", "expense_planned", "rollover_in",
// "rollover_out", "closed" (boolean), "closed_at") and its category rows
// ("id", "month", "category", "budgeted", "spent", "rollover_mode",
// "rollover_amount") in byte order of the category. Nothing when the month
// has no row or its row cannot be read. A category query that cannot be
// prepared or started is logged ("[TellerCache] budget_categories prepare
// failed: " / "... query_map failed: ") and gives an empty list beside the
// month; a category row that cannot be mapped is logged and left out.
std::optional<json> get_budget_month(std::string_view month);

// Upserts the month's planned amounts (a new month starts with zero
// rollovers and open; an existing one keeps its rollovers and closed mark),
// then each element of `categories` in order: "id" and "category" (strings,
// else empty), "budgeted" (a number, else 0) and "rollover_mode" (a string,
// else "carry_positive"). An element whose (month, category) exists updates
// only that row's `budgeted` and `rollover_mode`, keeping its id. Categories
// not in the list stay. The statements run one by one, not as one database
// transaction: a failure keeps what was written before it. Fails with
// "Failed to upsert budget month: " (nothing written) or "Failed to upsert
// budget category: " (at the first element that fails, for instance with an
// id that another row holds), each followed by the engine's message.
Status set_budget_month(std::string_view month, const std::vector<json>& categories, double income_planned,
                        double expense_planned);

// Marks the month closed and stamps `closed_at` with the database's current
// UTC time (again when it was closed already). A month without a row is left
// without one and succeeds. Fails with "Failed to close budget month: ".
Status close_budget_month(std::string_view month);

// Sets the month's rollover totals; a month without a row succeeds and
// changes nothing. Fails with "Failed to set month rollover: ".
Status set_month_rollover(std::string_view month, double rollover_in, double rollover_out);

// Sets `rollover_amount` of the one (month, category) row; no such row
// succeeds and changes nothing. Fails with "Failed to set rollover amount: ".
Status set_rollover_amounts(std::string_view month, std::string_view category, double amount);

// Every month with a row, in ascending text order. Fails with the engine's
// message when the query cannot be prepared; unreadable rows are logged and
// left out.
Result<std::vector<std::string>> list_budget_months();

}  // namespace wexo::teller::cache
