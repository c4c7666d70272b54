// Monthly budgets: planning a month category by category, reading it back,
// carrying each category's remainder into another month, and closing it.
//
// Months are the caller's texts ("YYYY-MM" by convention), used unchanged as
// keys and never checked; the caller names both months of a rollover, and
// nothing here creates a month or category row except set_month. The amount
// that a category carries over follows its rollover mode (rollover_amount).
// Each step is its own store call, so the steps of two calls on one month may
// interleave and the last write wins; nothing here is one transaction.
//
// Every function returns the command's reply object or one error text.
// Thread-safe.
#pragma once

#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::budget_rollover {

// The amount that a category with `budgeted` and `spent` carries over under
// `mode`: "no_rollover" 0, "carry_full_signed" the remainder (negative when
// overspent), any other text (the default "carry_positive") the remainder
// when above 0, else 0. Not rounded.
double rollover_amount(std::string_view mode, double budgeted, double spent);

// {"ok": true, "data": {"month_info", "categories"}} for a month with a row;
// {"ok": true, "data": null, "message": "No budget data for month <month>"}
// for one without (or whose row cannot be read). Never fails.
Result<json> get_month(std::string_view month);

// Plans `month` from `categories` (a JSON array of {"id"?, "category",
// "budgeted", "rollover_mode"?}): the budgets of categories whose name
// contains "income" (ASCII case ignored) sum to income_planned, all others
// to expense_planned; an item without a non-empty "id" gets a new UUID.
// Answers {"ok": true, "month", "category_count", "income_planned",
// "expense_planned"}. Fails with "categories must be an array" (nothing
// written) or the store's error (what was written before it stays).
Result<json> set_month(std::string_view month, const json& categories);

// The rollover lines of `from_month` without writing anything: {"ok": true,
// "from_month", "to_month", "total_rollover", "items": [{"category",
// "budgeted", "spent", "remaining", "mode", "rollover_amount"}], "applied":
// false}. Fails with "Budget month <from> not found".
Result<json> rollover_preview(std::string_view from_month, std::string_view to_month);

// Carries every category of `from_month` that `to_month` also has a row for:
// both rows' rollover_amount become the category's amount, from_month's
// rollover totals become (0, total) and to_month's (total, 0). A category
// that `to_month` has no row for is not carried (neither row is written) and
// is listed in "missing_targets" ({"category", "rollover_amount"}) instead
// of counting in the total. Answers {"ok": true, "from_month", "to_month",
// "total_rollover", "items": [{"category", "rollover_amount"}],
// "missing_targets", "applied": true}. Fails with "Budget month <from> not
// found"; a failed rollover write is ignored.
Result<json> rollover_apply(std::string_view from_month, std::string_view to_month);

// Closes `month`: writes each category's rollover amount (its mode, else
// close_mode's "default_mode", default "carry_positive"), marks the month
// closed with the database's time, sets its totals to (0, total) and, when
// close_mode's "target_month" is not empty, that month's to (total, 0)
// without touching its categories. `close_mode` that is not an object counts
// as an empty one. Answers {"ok": true, "month", "target_month",
// "total_rollover_out", "details": [rollover lines]}. Fails with "Budget
// month <month> not found" or "Failed to close budget month: ..." (the
// category amounts stay written).
Result<json> close_month(std::string_view month, const json& close_mode);

}  // namespace wexo::teller::budget_rollover
