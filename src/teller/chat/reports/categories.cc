/*
 * Answers category questions by filtering debits on a month prefix and a category, then summing
 * magnitudes and rendering a table. The breakdown groups by the category's own text, while the two
 * single-category reports share the looser substring test in category_matches. Totals are gathered
 * during the filtering pass, before the row limits apply, so they also cover rows that are not
 * displayed. Rows in the single-category tables keep the order of the input list.
 */
#include "teller/chat/reports/categories.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "common/text.h"
#include "teller/chat/reports/month_comparison.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {

// Containment is tried both ways, so a wanted "food" finds "Food and Drink", and a wanted "coffee
// shops" finds "Shops". The empty transaction category has to be refused first: an empty text is
// contained in any wanted text, so uncategorized rows would otherwise match every request.
bool category_matches(std::string_view transaction_category, std::string_view wanted) {
  if (transaction_category.empty()) return false;
  const std::string have = unicode_lower(transaction_category), want = unicode_lower(wanted);
  return want.empty() || contains(have, want) || contains(want, have);
}

std::string handle_category_breakdown(const Transactions& txs, const ReportClock& clock, bool last_month) {
  const char* label = last_month ? "Last Month" : "This Month";
  const std::string prefix = last_month ? clock.last_month_prefix() : clock.this_month_prefix();
  std::map<std::string, double> totals;
  double overall = 0;
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(prefix)) continue;
    const double value = amount_or_zero(tx);
    const std::string_view category = category_or_uncategorized(tx.category);
    if (value >= 0 || is_non_spending(category)) continue;
    totals[std::string(category)] += std::fabs(value);
    overall += std::fabs(value);
  }
  if (totals.empty()) return Report().last("No spending data found for ", lower_label(label), ".");

  std::vector<std::pair<std::string, double>> rows(totals.begin(), totals.end());
  // The map is ordered by category name and the sort is stable, so categories with equal amounts
  // appear in name order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  Report report;
  report.line("**Spending by Category** (", label, ")").blank();
  report.line("| Category | Amount | % of Total |").line("|----------|--------|------------|");
  for (std::size_t i = 0; i < rows.size() && i < 15; ++i) {
    // The share is taken of all counted spending, not of the rows shown. With more than fifteen
    // categories the printed percentages can therefore add up to less than 100.
    const double share = overall == 0 ? 0.0 : rows[i].second / overall * 100;
    report.line("| ", cell(rows[i].first), " | ", money(rows[i].second), " | ", fixed(share, 1), "% |");
  }
  return std::move(report.blank()).last("**Total spending:** ", money(overall));
}

std::string handle_category_spending(const Transactions& txs, const ReportClock& clock, std::string_view category,
                                     const std::optional<std::string>& period) {
  // A missing period becomes an empty text, which matches neither spelling of last month and so
  // falls to this month.
  const std::string chosen = period ? unicode_lower(trim(*period)) : std::string();
  const bool last_month = chosen == "last_month" || chosen == "last month";
  const char* label = last_month ? "Last Month" : "This Month";
  const std::string prefix = last_month ? clock.last_month_prefix() : clock.this_month_prefix();

  std::vector<std::pair<const CachedTransaction*, double>> selected;
  double total = 0;
  for (const CachedTransaction& tx : txs) {
    // The prefix test comes first, so rows of other months skip the Unicode lowering that
    // category_matches does for both texts.
    if (!tx.date.starts_with(prefix) || !category_matches(tx.category, category)) continue;
    const auto value = amount_value(tx);
    // Credits, zeros and rows without a readable amount are left out of the list, the total and
    // the count alike.
    if (!value || *value >= 0) continue;
    selected.emplace_back(&tx, std::fabs(*value));
    total += std::fabs(*value);
  }
  if (selected.empty()) return Report().last("No ", cell(category), " spending found in ", lower_label(label), ".");

  Report report;
  report.line("**", cell(category), "** \u2014 ", label).blank();
  report.line("| # | Date | Description | Amount |").line("|---|------|-------------|--------|");
  for (std::size_t i = 0; i < selected.size() && i < 25; ++i) {
    const CachedTransaction& tx = *selected[i].first;
    report.line("| ", std::to_string(i + 1), " | ", date_cell(tx.date), " | ", cell(tx.description), " | ",
                money(selected[i].second), " |");
  }
  // With 40 matching debits the table shows 25 and this row says "+15 more".
  if (selected.size() > 25) report.line("| | | ... +", std::to_string(selected.size() - 25), " more | |");
  return std::move(report.blank())
      .last("**Total:** ", money(total), " (", std::to_string(selected.size()), " transactions)");
}

std::string handle_category_comparison(const Transactions& txs, const ReportClock& clock, std::string_view category) {
  const std::string this_prefix = clock.this_month_prefix(), last_prefix = clock.last_month_prefix();
  double now = 0, before = 0;
  std::vector<std::pair<const CachedTransaction*, double>> listed;
  for (const CachedTransaction& tx : txs) {
    const double value = amount_or_zero(tx);
    // An amount that cannot be read counts as zero and is dropped here with the credits. This pass
    // covers both months, so the date is tested after the category.
    if (value >= 0 || !category_matches(tx.category, category)) continue;
    // This month's debits are both summed and listed; last month's are just summed, since the
    // report gives that month a single figure.
    if (tx.date.starts_with(this_prefix)) {
      now += std::fabs(value);
      listed.emplace_back(&tx, std::fabs(value));
    } else if (tx.date.starts_with(last_prefix)) {
      before += std::fabs(value);
    }
  }

  Report report;
  report.line("**", cell(category), "** \u2014 This Month vs Last Month").blank();
  report.line("- **This month:** ", money(now));
  report.line("- **Last month:** ", money(before));
  report.line("- **Change:** ", change_marker(now, before), "%");
  // A category without debits this month still gets the three comparison figures, and the answer
  // ends before the table. There is thus no separate "nothing found" text here.
  if (listed.empty()) return std::move(report).done();

  report.blank().line("**This Month's Transactions** (", std::to_string(listed.size()), " total)").blank();
  report.line("| Date | Description | Amount |").line("|------|-------------|--------|");
  for (std::size_t i = 0; i < listed.size() && i < 20; ++i) {
    const CachedTransaction& tx = *listed[i].first;
    report.line("| ", date_cell(tx.date), " | ", cell(tx.description), " | ", money(listed[i].second), " |");
  }
  return std::move(report).done();
}

}  // namespace wexo::teller::chat
