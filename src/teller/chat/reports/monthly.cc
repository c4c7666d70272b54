/*
 * Turns one month's transactions into markdown summaries, picking them by the month prefix of
 * their date text. The this-month and last-month handlers share month_summary and differ only in
 * the title, prefix and divisor they pass to it. The daily and weekday reports instead group this
 * month's debits by date, the first to rank single days and the second to count the distinct dates
 * on each side. The figures are written even when nothing matched, so each divisor has to be kept
 * above zero.
 */
#include "teller/chat/reports/monthly.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "common/calendar.h"

namespace wexo::teller::chat {
namespace {

// What sets one summary apart from the other. The title ends with an open parenthesis, which
// month_summary closes after the prefix.
struct MonthTexts {
  const char* title;  // before the prefix
  std::string prefix;
  double days_divisor;
};

std::string month_summary(const Transactions& txs, const MonthTexts& month) {
  double spent = 0, income = 0;
  long count = 0;
  std::map<std::string, double> by_category;
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(month.prefix)) continue;
    ++count;
    const double value = amount_or_zero(tx);
    if (value >= 0) {
      income += value;
    } else {
      spent += std::fabs(value);
      by_category[std::string(category_or_uncategorized(tx.category))] += std::fabs(value);
    }
  }

  Report report;
  report.line(month.title, month.prefix, ")").blank();
  report.line("- **Total spent:** ", money(spent));
  report.line("- **Total income:** ", money(income));
  report.line("- **Net:** ", money(income - spent));
  report.line("- **Daily average:** ", money(spent / month.days_divisor));
  report.line("- **Transactions:** ", std::to_string(count));
  // Without debits there is nothing to rank, so the report ends after the figures.
  if (by_category.empty()) return std::move(report).done();

  // The map is ordered by name, so its pairs are copied out to be sorted by amount; the stable
  // sort leaves equal amounts in name order.
  std::vector<std::pair<std::string, double>> rows(by_category.begin(), by_category.end());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  report.blank().line("**Top Categories:**").blank();
  report.line("| Category | Amount | % |").line("|----------|--------|---|");
  for (std::size_t i = 0; i < rows.size() && i < 10; ++i) {
    // A category's part of all spending, not just of the ten rows shown: 50 of 200 gives 25.0.
    const double share = spent == 0 ? 0.0 : rows[i].second / spent * 100;
    report.line("| ", cell(rows[i].first), " | ", money(rows[i].second), " | ", fixed(share, 1), "% |");
  }
  return std::move(report).done();
}

}  // namespace

std::string handle_this_month_spending(const Transactions& txs, const ReportClock& clock) {
  // The day of the month is at least 1, so the average never divides by zero; 250 spent by the
  // 10th gives 25 a day.
  const std::chrono::year_month_day today(clock.local_day());
  return month_summary(txs, {"**This Month's Summary** (", clock.this_month_prefix(),
                             static_cast<double>(static_cast<unsigned>(today.day()))});
}

std::string handle_last_month_spending(const Transactions& txs, const ReportClock& clock) {
  const std::string prefix = clock.last_month_prefix();
  return month_summary(txs, {"**Last Month's Summary** (", prefix,
                             static_cast<double>(days_in_month(prefix).value_or(30))});
}

std::string handle_daily_average(const Transactions& txs, const ReportClock& clock) {
  const std::string prefix = clock.this_month_prefix();
  // Keyed by the date text, whose order the walk over the recent days below relies on.
  std::map<std::string, double> by_date;
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(prefix)) continue;
    const double value = amount_or_zero(tx);
    if (value < 0) by_date[tx.date] += std::fabs(value);
  }
  double total = 0;
  // These point at the map's own elements, so by_date must not lose entries until the report is
  // written.
  const std::pair<const std::string, double>* highest = nullptr;
  const std::pair<const std::string, double>* lowest = nullptr;
  for (const auto& day : by_date) {
    total += day.second;
    // Both comparisons are strict, so among equal days the earliest is kept. With a single day of
    // spending, highest and lowest are the same day.
    if (!highest || day.second > highest->second) highest = &day;
    if (day.second > 0 && (!lowest || day.second < lowest->second)) lowest = &day;
  }
  const auto day_of_month = static_cast<unsigned>(std::chrono::year_month_day(clock.local_day()).day());

  Report report;
  report.line("**Daily Spending Average** (This Month)").blank();
  // Days without spending count in the average: 300 spent by the 15th gives 20 a day, even if it
  // fell on only six dates.
  report.line("- **Average:** ", money(total / day_of_month), "/day");
  report.line("- **Total:** ", money(total));
  report.line("- **Days with spending:** ", std::to_string(by_date.size()));
  if (highest) report.line("- **Highest day:** ", date_cell(highest->first), " (", money(highest->second), ")");
  if (lowest) report.line("- **Lowest day:** ", date_cell(lowest->first), " (", money(lowest->second), ")");
  if (by_date.empty()) return std::move(report).done();

  report.blank().line("**Recent Days:**").blank();
  report.line("| Date | Spending |").line("|------|----------|");
  int rows = 0;
  // Walks back from the latest date. Days without spending have no entry, so the seven rows can
  // reach back further than a week.
  for (auto it = by_date.rbegin(); it != by_date.rend() && rows < 7; ++it, ++rows) {
    report.line("| ", date_cell(it->first), " | ", money(it->second), " |");
  }
  return std::move(report).done();
}

std::string handle_weekday_vs_weekend(const Transactions& txs, const ReportClock& clock) {
  struct Side {
    double total = 0;
    long count = 0;
    std::set<std::string> dates;

    // An empty side divides by 1 and yields 0 instead of 0 / 0. Several debits on one date count
    // as one day: 90 over three dates gives 30.
    double per_day() const { return total / (dates.size() < 2 ? 1.0 : static_cast<double>(dates.size())); }
  };
  Side weekdays, weekends;
  const std::string prefix = clock.this_month_prefix();
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(prefix)) continue;
    const double value = amount_or_zero(tx);
    if (value >= 0) continue;
    const auto date = parse_date(tx.date);
    // The weekday can only be worked out from a parsed date, so a debit whose date does not parse
    // is left out of both sides.
    if (!date) continue;
    // Days are numbered from Monday as 0, so 5 and 6 are Saturday and Sunday.
    Side& side = weekday_from_monday(std::chrono::sys_days(*date)) >= 5 ? weekends : weekdays;
    side.total += std::fabs(value);
    ++side.count;
    side.dates.insert(tx.date);
  }
  const double weekday = weekdays.per_day(), weekend = weekends.per_day();

  Report report;
  report.line("**Weekday vs Weekend Spending** (This Month)").blank();
  report.line("| | Weekdays | Weekends |").line("|--|----------|----------|");
  report.line("| **Total** | ", money(weekdays.total), " | ", money(weekends.total), " |");
  report.line("| **Transactions** | ", std::to_string(weekdays.count), " | ", std::to_string(weekends.count), " |");
  report.line("| **Avg/day** | ", money(weekday), " | ", money(weekend), " |");
  report.blank();
  // These two cases must come first: they take out a zero on one side only, so the percentages
  // below never divide by zero.
  if (weekday == 0 && weekend > 0) return std::move(report).last("All of this month's spending was on weekends.");
  if (weekend == 0 && weekday > 0) return std::move(report).last("All of this month's spending was on weekdays.");
  if (weekday < weekend) {
    // The smaller average is the base: 40 on weekdays and 50 on weekends gives 25% more.
    return std::move(report).last("You spend **", fixed(std::fabs((weekend - weekday) / weekday * 100), 0),
                                  "% more** on weekends.");
  }
  if (weekday > weekend) {
    return std::move(report).last("You spend **", fixed(std::fabs((weekday - weekend) / weekend * 100), 0),
                                  "% more** on weekdays.");
  }
  // Reached when the averages are equal, which includes a month with no spending on either side.
  return std::move(report).last("Your spending is similar on weekdays and weekends.");
}

}  // namespace wexo::teller::chat
