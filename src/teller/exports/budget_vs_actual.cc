// The "budget_vs_actual" layout.
#include <string_view>
#include <utility>
#include <vector>

#include "teller/cache/budgets.h"
#include "teller/exports/escape_csv.h"
#include "teller/exports/layouts.h"

namespace wexo::teller::exports {
namespace {

// A month named in the scope is used as given, without checking it against the budgeted months, so
// an unknown one ends in a CSV with just the header.
Result<std::vector<std::string>> months_of(const json& scope) {
  const auto month = find_text(scope, "month");
  if (month && !month->empty()) return std::vector<std::string>{std::string(*month)};
  return cache::list_budget_months();
}

void append_category_row(std::string& csv, std::string_view month, const json& row) {
  const double budgeted = number_member(row, "budgeted");
  const double spent = number_member(row, "spent");
  // Remaining is rounded after the subtraction, so it can differ by a cent from the printed
  // columns: 10.004 and 0.006 print as 10.00 and 0.01, yet remaining is 10.00. The temporary
  // strings live until append_row returns, which keeps its views valid.
  append_row(csv, {escape_csv(month), escape_csv(text_member(row, "category")), two_decimals(budgeted),
                   two_decimals(spent), two_decimals(budgeted - spent),
                   escape_csv(text_member(row, "rollover_mode", "none"))});
}

}  // namespace

Result<std::string> budget_vs_actual_csv(const json& scope) {
  auto months = months_of(scope);
  if (!months) return std::move(months).take_error();

  std::string csv = kBudgetVsActualHeader;
  csv += '\n';
  for (const std::string& month : *months) {
    const auto record = cache::get_budget_month(month);
    if (!record) continue;
    // This iterator points into record, which must outlive the row loop below.
    const auto categories = record->find("categories");
    if (categories == record->end() || !categories->is_array()) continue;
    for (const json& row : *categories) append_category_row(csv, month, row);
  }
  return csv;
}

}  // namespace wexo::teller::exports
