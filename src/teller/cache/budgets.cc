/*
 * Keeps monthly budgets as one row per month and one row per category, and hands them out as JSON.
 * A read fetches the month first and goes on to its categories only when that row exists; the
 * member tables translate columns to keys by position. A write upserts the month, then runs one
 * prepared statement over the category elements. Rollovers and closing are single updates, which
 * act on rows that set_budget_month has already created.
 */
#include "teller/cache/budgets.h"

#include <utility>

#include "common/log.h"
#include "teller/cache/record_columns.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// A column added or moved here needs the same change at the same place in kMonthRecord, or values
// end up under the wrong keys.
constexpr const char* kSelectMonth =
    "SELECT month, income_planned, expense_planned, rollover_in, rollover_out, closed, closed_at "
    "FROM budget_months WHERE month = ?1";

// ORDER BY uses the column's default collation, byte order: "Travel" sorts
// before "groceries".
constexpr const char* kSelectBudgetCategories =
    "SELECT id, month, category, budgeted, spent, rollover_mode, rollover_amount "
    "FROM budget_categories WHERE month = ?1 ORDER BY category";

// Only the planned amounts change on an existing month: its rollovers and
// closed mark belong to the rollover and close operations.
constexpr const char* kUpsertMonth =
    "INSERT INTO budget_months (month, income_planned, expense_planned) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(month) DO UPDATE SET income_planned = excluded.income_planned, "
    "expense_planned = excluded.expense_planned";

// Keyed by (month, category), so that setting a month again updates its rows
// in place: an existing row keeps its id, `spent` and `rollover_amount`.
constexpr const char* kUpsertCategory =
    "INSERT INTO budget_categories (id, month, category, budgeted, rollover_mode) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(month, category) DO UPDATE SET budgeted = excluded.budgeted, "
    "rollover_mode = excluded.rollover_mode";

// Both prefixes are named because set_budget_month uses each at two points, so a caller sees the
// same wording whichever of the two failed.
constexpr const char* kUpsertMonthError = "Failed to upsert budget month: ";
constexpr const char* kUpsertCategoryError = "Failed to upsert budget category: ";

// One budget_categories element as it is written.
struct CategoryRow {
  std::string id;
  std::string category;
  double budgeted = 0;
  std::string rollover_mode;
};

// Turns a loosely typed element into values that can be bound. For example {"category": "Food",
// "budgeted": "50"} becomes an empty id, "Food", 0 and "carry_positive", because the text "50" is
// not a number.
CategoryRow category_row(const json& element) {
  return {text_member(element, "id"), text_member(element, "category"), number_member(element, "budgeted"),
          text_member(element, "rollover_mode", "carry_positive")};
}

// The columns of kSelectMonth and kSelectBudgetCategories, in order.
constexpr Member kMonthRecord[] = {
    {"month"},
    {"income_planned", Member::Real},
    {"expense_planned", Member::Real},
    {"rollover_in", Member::Real},
    {"rollover_out", Member::Real},
    {"closed", Member::Flag32},
    {"closed_at"},
};
constexpr Member kCategoryRecord[] = {
    {"id"},
    {"month"},
    {"category"},
    {"budgeted", Member::Real},
    {"spent", Member::Real},
    {"rollover_mode"},
    {"rollover_amount", Member::Real},
};

Result<json> map_month(RowReader& row) { return map_members(row, kMonthRecord); }
Result<json> map_category(RowReader& row) { return map_members(row, kCategoryRecord); }

// The month's categories; a query that cannot be prepared or bound is
// logged and gives the empty list, since the month itself was read.
json read_budget_categories(Connection& conn, std::string_view month) {
  // Starts as an array so that a month without categories yields [] rather than null.
  json categories = json::array();
  auto stmt = conn.prepare(kSelectBudgetCategories);
  if (!stmt) {
    log::warn("[TellerCache] budget_categories prepare failed: " + stmt.error());
    return categories;
  }
  if (Status bound = stmt->bind_text(1, month); !bound) {
    log::warn("[TellerCache] budget_categories query_map failed: " + bound.error());
    return categories;
  }
  read_rows(*stmt, map_category, [&categories](json category) { categories.push_back(std::move(category)); });
  return categories;
}

}  // namespace

// `conn` stays alive across both reads, so the month and its categories come from one hold of the
// store's lock and no other store call can change them in between.
std::optional<json> get_budget_month(std::string_view month) {
  auto conn = db();
  if (!conn) return std::nullopt;
  auto info = read_first(**conn, kSelectMonth, {month}, map_month);
  if (!info) return std::nullopt;
  json result = json::object();
  result["month_info"] = std::move(*info);
  result["categories"] = read_budget_categories(**conn, month);
  return result;
}

Status set_budget_month(std::string_view month, const std::vector<json>& categories, double income_planned,
                        double expense_planned) {
  auto conn = db();
  if (!conn) return fail(kUpsertMonthError + conn.error());
  // The month goes first, so a failure here leaves the categories untouched. It runs on the
  // connection already held, where db_execute would fetch its own.
  if (Status written = execute(**conn, kUpsertMonthError, kUpsertMonth, {month, income_planned, expense_planned});
      !written) {
    return written;
  }
  // An empty list means "planned amounts only"; it does not clear the month's categories.
  if (categories.empty()) return {};
  // Prepared once and run again for each element. A failure from here on is reported although the
  // month's new amounts are already stored.
  auto stmt = (*conn)->prepare(kUpsertCategory);
  if (!stmt) return fail(kUpsertCategoryError + stmt.error());
  for (const json& element : categories) {
    const CategoryRow row = category_row(element);
    // The conflict clause covers (month, category) but not `id`, so each new category needs an id
    // that no other row has. If the second of three elements fails, the first stays written and
    // the third is not tried.
    if (Status written = stmt->run_with({row.id, month, row.category, row.budgeted, row.rollover_mode}); !written) {
      return fail(kUpsertCategoryError + written.error());
    }
  }
  return {};
}

Status close_budget_month(std::string_view month) {
  return db_execute("Failed to close budget month: ",
                    "UPDATE budget_months SET closed = 1, closed_at = datetime('now') WHERE month = ?1", {month});
}

// The values are bound by number, not by their place in the text: `month` is ?1 although its WHERE
// comes last.
Status set_month_rollover(std::string_view month, double rollover_in, double rollover_out) {
  return db_execute("Failed to set month rollover: ",
                    "UPDATE budget_months SET rollover_in = ?2, rollover_out = ?3 WHERE month = ?1",
                    {month, rollover_in, rollover_out});
}

// An update inserts nothing, so the category must have been set for this month beforehand. Setting
// the month again later leaves the amount as it is.
Status set_rollover_amounts(std::string_view month, std::string_view category, double amount) {
  return db_execute("Failed to set rollover amount: ",
                    "UPDATE budget_categories SET rollover_amount = ?3 WHERE month = ?1 AND category = ?2",
                    {month, category, amount});
}

// Text order is calendar order as long as months are zero-padded: "2024-09" sorts before
// "2024-10", but "2024-9" would sort after it.
Result<std::vector<std::string>> list_budget_months() {
  return db_read_all("SELECT month FROM budget_months ORDER BY month", {}, first_column_text);
}

}  // namespace wexo::teller::cache
