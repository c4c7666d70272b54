/*
 * Reads and writes monthly budgets and carries what a category has left over, or has overspent,
 * into another month. Preview, apply and close share one path: load the month's category rows,
 * turn each into a rollover line and add up the amounts. Preview writes nothing. Apply writes the
 * amounts to both months for categories the target already has, while close writes them to the
 * closing month only, marks it closed and hands an optional target month just the total.
 */
#include "teller/budgets/rollover.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "common/uuid.h"
#include "teller/cache/budgets.h"

namespace wexo::teller::budget_rollover {
namespace {

namespace store = ::wexo::teller::cache;

// Used for rows without a mode of their own; close_month lets its caller name a different default.
constexpr std::string_view kDefaultMode = "carry_positive";

// The categories of a month's record, or the failure of a rollover that
// cannot read them.
Result<json> stored_categories(std::string_view month) {
  std::optional<json> record = store::get_budget_month(month);
  if (!record) return fail("Budget month " + std::string(month) + " not found");
  const auto categories = record->find("categories");
  if (categories == record->end() || !categories->is_array()) return fail("No categories in budget month");
  return std::move(*categories);
}

// One rollover line of a stored category row, under the row's own mode text
// or `fallback_mode` when the row has none.
json rollover_line(const json& row, std::string_view fallback_mode) {
  const double budgeted = number_member(row, "budgeted");
  const double spent = number_member(row, "spent");
  const std::string mode = text_member(row, "rollover_mode", fallback_mode);
  return json{{"category", text_member(row, "category")},
              {"budgeted", budgeted},
              {"spent", spent},
              {"remaining", budgeted - spent},
              {"mode", mode},
              {"rollover_amount", rollover_amount(mode, budgeted, spent)}};
}

// The category names that `month` has rows for (none when it has no row).
std::set<std::string> category_names(std::string_view month) {
  std::set<std::string> names;
  std::optional<json> record = store::get_budget_month(month);
  if (!record || !record->contains("categories")) return names;
  for (const json& row : (*record)["categories"]) names.insert(text_member(row, "category"));
  return names;
}

}  // namespace

// Text other than the two modes tested here, unknown modes included, carries only a positive
// remainder. With 100 budgeted and 130 spent, "carry_full_signed" gives -30 and the fallback 0;
// with 80 spent both give 20.
double rollover_amount(std::string_view mode, double budgeted, double spent) {
  const double remaining = budgeted - spent;
  if (mode == "no_rollover") return 0;
  if (mode == "carry_full_signed") return remaining;
  return remaining > 0 ? remaining : 0;
}

Result<json> get_month(std::string_view month) {
  std::optional<json> record = store::get_budget_month(month);
  // For a plain read, a month without a record is a success with null data; the rollover functions
  // treat the same case as a failure.
  if (!record) {
    return json{{"ok", true}, {"data", nullptr}, {"message", "No budget data for month " + std::string(month)}};
  }
  return json{{"ok", true}, {"data", std::move(*record)}};
}

Result<json> set_month(std::string_view month, const json& categories) {
  if (!categories.is_array()) return fail("categories must be an array");
  double income_planned = 0;
  double expense_planned = 0;
  std::vector<json> rows;
  rows.reserve(categories.size());
  for (const json& item : categories) {
    const double budgeted = number_member(item, "budgeted");
    // A row counts as income when its category contains "income" in any letter case, such as
    // "Rental Income"; every other row adds to the planned expenses.
    const bool income = ascii_lower(text_member(item, "category")).find("income") != std::string::npos;
    (income ? income_planned : expense_planned) += budgeted;
    // A non-object item is stored as an empty category row: the store reads
    // every member of it as absent.
    json row = item.is_object() ? item : json::object();
    // A row that brings its own id keeps it; a missing or empty one is replaced by a new UUID, so
    // each row reaches the store with an id.
    if (find_text(row, "id").value_or("").empty()) row["id"] = new_uuid_v4();
    rows.push_back(std::move(row));
  }
  if (Status saved = store::set_budget_month(month, rows, income_planned, expense_planned); !saved) {
    return std::move(saved).take_error();
  }
  return json{{"ok", true},
              {"month", month},
              {"category_count", rows.size()},
              {"income_planned", income_planned},
              {"expense_planned", expense_planned}};
}

Result<json> rollover_preview(std::string_view from_month, std::string_view to_month) {
  auto categories = stored_categories(from_month);
  if (!categories) return std::move(categories).take_error();
  json items = json::array();
  double total = 0;
  for (const json& row : *categories) {
    json line = rollover_line(row, kDefaultMode);
    // This total covers every row of the month, so it can differ from the one rollover_apply
    // reports, which leaves out categories that the target month lacks.
    total += line["rollover_amount"].get<double>();
    items.push_back(std::move(line));
  }
  return json{{"ok", true},      {"from_month", from_month}, {"to_month", to_month},
              {"total_rollover", total}, {"items", std::move(items)}, {"applied", false}};
}

Result<json> rollover_apply(std::string_view from_month, std::string_view to_month) {
  auto categories = stored_categories(from_month);
  if (!categories) return std::move(categories).take_error();
  // Read once, before any write. A target month without a record gives an empty set, so every
  // category ends up in `missing` and the total stays 0.
  const std::set<std::string> targets = category_names(to_month);
  json items = json::array();
  json missing = json::array();
  double total = 0;
  for (const json& row : *categories) {
    const json line = rollover_line(row, kDefaultMode);
    const std::string category = line["category"].get<std::string>();
    const double amount = line["rollover_amount"].get<double>();
    // A category without a row in the target month is only reported: neither month gets its
    // amount, and the total leaves it out.
    if (!targets.contains(category)) {
      missing.push_back({{"category", category}, {"rollover_amount", amount}});
      continue;
    }
    // A failed write leaves that row's previous amount; the rollover goes on.
    (void)store::set_rollover_amounts(from_month, category, amount);
    (void)store::set_rollover_amounts(to_month, category, amount);
    total += amount;
    items.push_back({{"category", category}, {"rollover_amount", amount}});
  }
  (void)store::set_month_rollover(from_month, 0, total);
  (void)store::set_month_rollover(to_month, total, 0);
  // In the two calls above the incoming total comes before the outgoing one: with a total of 50
  // the source month is passed 0 and 50, the target month 50 and 0.
  return json{{"ok", true},
              {"from_month", from_month},
              {"to_month", to_month},
              {"total_rollover", total},
              {"items", std::move(items)},
              {"missing_targets", std::move(missing)},
              {"applied", true}};
}

Result<json> close_month(std::string_view month, const json& close_mode) {
  const std::string default_mode = text_member(close_mode, "default_mode", kDefaultMode);
  // When this is empty, the total is recorded on the closing month alone and no other month
  // receives it.
  const std::string target_month = text_member(close_mode, "target_month");
  auto categories = stored_categories(month);
  if (!categories) return std::move(categories).take_error();
  json details = json::array();
  double total = 0;
  for (const json& row : *categories) {
    // A row's own mode still wins; the caller's default fills in only where the row has none.
    json line = rollover_line(row, default_mode);
    const double amount = line["rollover_amount"].get<double>();
    (void)store::set_rollover_amounts(month, line["category"].get<std::string>(), amount);  // ignored on failure
    total += amount;
    details.push_back(std::move(line));
  }
  // The category amounts have been written by now. If closing fails, the function returns before
  // either month's total is set.
  if (Status closed = store::close_budget_month(month); !closed) return std::move(closed).take_error();
  (void)store::set_month_rollover(month, 0, total);  // a failed total write is ignored
  if (!target_month.empty()) (void)store::set_month_rollover(target_month, total, 0);
  // The target month was handed only the total; unlike in rollover_apply, its category rows are
  // not written and missing ones are not listed.
  return json{{"ok", true},
              {"month", month},
              {"target_month", target_month},
              {"total_rollover_out", total},
              {"details", std::move(details)}};
}

}  // namespace wexo::teller::budget_rollover
