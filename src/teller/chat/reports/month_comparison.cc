/*
 * Builds two markdown reports from the transaction list by matching each date against a month's
 * text prefix. The comparison makes one pass that fills two MonthFigures, then joins their
 * category totals by name; the trend makes a separate pass for each of its three rows. Both get
 * their arrows from arrow_of, and both handle a zero base before dividing.
 */
#include "teller/chat/reports/month_comparison.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

namespace wexo::teller::chat {
namespace {

constexpr std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};

struct MonthFigures {
  double spent = 0;
  double income = 0;
  long count = 0;
  std::map<std::string, double> categories;

  void add(const CachedTransaction& tx) {
    // Counted before the sign is looked at, so credits and zero amounts count too; a zero falls to
    // the income side and adds nothing there.
    ++count;
    const double value = amount_or_zero(tx);
    if (value < 0) {
      spent += std::fabs(value);
      categories[std::string(category_or_uncategorized(tx.category))] += std::fabs(value);
    } else {
      income += value;
    }
  }
};

// The arrow and percentage of a change, or "→ 0" within half a percent.
std::string arrow_of(double q, int decimals) {
  if (q > 0.5) return "\u2191 " + fixed(q, decimals);
  if (q < -0.5) return "\u2193 " + fixed(std::fabs(q), decimals);
  return "\u2192 " + fixed(0, decimals);
}

}  // namespace

std::string change_marker(double current, double previous, int decimals) {
  // A zero base cannot be divided by, so it gets fixed results: 50 against 0 gives up 100, and 0
  // against 0 gives flat.
  if (previous == 0) return current > 0 ? "\u2191 " + fixed(100, decimals) : "\u2192 " + fixed(0, decimals);
  // Going from 200 to 150 gives -50 / 200 * 100 = -25, shown as a down arrow and 25.0, since
  // arrow_of drops the sign.
  return arrow_of((current - previous) / previous * 100, decimals);
}

std::string handle_month_comparison(const Transactions& txs, const ReportClock& clock) {
  const std::string this_prefix = clock.this_month_prefix(), last_prefix = clock.last_month_prefix();
  MonthFigures now, before;
  for (const CachedTransaction& tx : txs) {
    if (tx.date.starts_with(this_prefix)) {
      now.add(tx);
    } else if (tx.date.starts_with(last_prefix)) {
      before.add(tx);
    }
  }

  Report report;
  report.line("**Month Comparison** \u2014 This Month vs Last Month").blank();
  report.line("| | This Month | Last Month | Change |").line("|--|-----------|------------|--------|");
  report.line("| **Spending** | ", money(now.spent), " | ", money(before.spent), " | ",
              change_marker(now.spent, before.spent), "% |");
  report.line("| **Income** | ", money(now.income), " | ", money(before.income), " | ",
              change_marker(now.income, before.income), "% |");
  report.line("| **Transactions** | ", std::to_string(now.count), " | ", std::to_string(before.count), " | |");

  struct Row {
    std::string category;
    double now = 0;
    double before = 0;
  };
  std::map<std::string, Row> by_name;
  for (const auto& [name, total] : now.categories) {
    // The left-out categories still count in the Spending figure above, so the rows of this table
    // can add up to less than it.
    if (!is_non_spending(name)) by_name[name] = {name, total, 0};
  }
  for (const auto& [name, total] : before.categories) {
    if (is_non_spending(name)) continue;
    // Finds the row made from this month's totals, or creates one whose now stays 0 for a category
    // that had debits only last month.
    Row& row = by_name[name];
    row.category = name;
    row.before = total;
  }
  if (by_name.empty()) return std::move(report).done();

  std::vector<Row> rows;
  for (auto& [name, row] : by_name) rows.push_back(std::move(row));
  // Ranking by the sum keeps a category that has stopped: 0 now and 300 before ranks above 100 and
  // 150. Ties stay in the map's name order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.now + a.before > b.now + b.before; });
  if (rows.size() > 10) rows.resize(10);
  report.blank().line("**By Category:**").blank();
  report.line("| Category | This Month | Last Month | Change |").line("|----------|-----------|------------|--------|");
  for (const Row& row : rows) {
    report.line("| ", cell(row.category), " | ", money(row.now), " | ", money(row.before), " | ",
                change_marker(row.now, row.before), "% |");
  }
  return std::move(report).done();
}

std::string handle_spending_trend(const Transactions& txs, const ReportClock& clock) {
  Report report;
  report.line("**Spending Trend** (Last 3 Months)").blank();
  report.line("| Month | Spending | Transactions | Daily Avg |").line("|-------|---------|--------------|----------|");
  double previous = 0;
  for (int k = 2; k >= 0; --k) {
    const std::chrono::sys_days day = clock.local_day(std::chrono::hours(24 * 30 * k));
    const std::chrono::year_month_day date(day);
    const std::string prefix = month_prefix(day);
    const std::string label = std::string(kMonthNames[static_cast<unsigned>(date.month()) - 1]) + " " +
                              date_text(day).substr(0, 4);
    double spending = 0;
    long count = 0;
    for (const CachedTransaction& tx : txs) {
      if (!tx.date.starts_with(prefix)) continue;
      const auto value = amount_value(tx);
      // Only debits reach the count here, while the comparison's count takes in every transaction
      // of the month.
      if (!value || *value >= 0) continue;
      spending += std::fabs(*value);
      ++count;
    }
    const double days = static_cast<double>(days_in_month(prefix).value_or(30));
    // A zero base must not reach the division. Unlike change_marker, this shows spending after a
    // month of none as flat, not as up 100.
    const std::string change =
        previous > 0 ? arrow_of((spending - previous) / previous * 100, 0) : "\u2192 " + fixed(0, 0);
    report.line("| ", label, " | ", money(spending), " ", change, "% | ", std::to_string(count), " | ",
                money(spending / days), " |");
    previous = spending;
  }
  return std::move(report).done();
}

}  // namespace wexo::teller::chat
