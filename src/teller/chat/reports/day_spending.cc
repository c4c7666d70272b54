/*
 * Lists the transactions of one day or of a short range and sums what was spent and received.
 * Today and yesterday share one_day, which compares the date text for equality; longer periods are
 * turned into a first and last day by range_of and compared as text. Both paths feed each row's
 * amount to Totals while rendering it, and total_line words the result. Row order follows the
 * input list.
 */
#include "teller/chat/reports/day_spending.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace wexo::teller::chat {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// Keeps debits and credits apart, both as positive sums, so a refund does not lower the amount
// spent. Amounts of -30, +10 and -5 give 35 spent and 10 income; zero changes neither.
struct Totals {
  double spent = 0;
  double income = 0;

  void add(double value) {
    if (value < 0) {
      spent += std::fabs(value);
    } else {
      income += value;
    }
  }
};

// "**Total spent:** $X", with the income part when there was income.
std::string total_line(const Totals& totals) {
  // Returned without a line end so that the period report can add its daily average on the same
  // line.
  std::string line = "**Total spent:** " + money(totals.spent);
  if (totals.income > 0) line += " \u00b7 **Income:** " + money(totals.income);
  return line;
}

// Both texts must end with an opening parenthesis, because one_day appends the date and the
// closing one. They are string literals held by pointer, so copying the struct is cheap.
struct DayTexts {
  const char* title;  // before the date
  const char* empty;  // before the date
};

// Collects the day's rows before rendering, since an empty day is answered with a sentence instead
// of a table header. A row whose amount cannot be read is still listed, with zero as its amount.
std::string one_day(const Transactions& txs, const std::string& date, const DayTexts& texts) {
  std::vector<const CachedTransaction*> day;
  for (const CachedTransaction& tx : txs) {
    if (tx.date == date) day.push_back(&tx);
  }
  if (day.empty()) return Report().last(texts.empty, date, ").");

  Report report;
  report.line(texts.title, date, ")").blank();
  report.line("| # | Description | Amount | Category |").line("|---|-------------|--------|----------|");
  Totals totals;
  int row = 0;
  for (const CachedTransaction* tx : day) {
    const double value = amount_or_zero(*tx);
    totals.add(value);
    report.line("| ", std::to_string(++row), " | ", cell(tx->description), " | ", signed_money(value), " | ",
                category_cell(tx->category), " |");
  }
  return std::move(report.blank()).last(total_line(totals));
}

// Both ends belong to the range. The label serves as the title as it stands and is lowered for the
// sentence about an empty range.
struct Range {
  sys_days start;
  sys_days end;
  const char* label;
};

// On Wednesday 2025-06-18, w is 2 and monday is 06-16, so "this_week" runs from 06-16 to 06-18,
// "last_week" from 06-09 to 06-15, and "weekend" goes back 4 days to 06-14 and 06-15. The names
// are compared exactly, so a caller has to pass them in lower case with underscores.
Range range_of(std::string_view period, sys_days today) {
  const unsigned w = weekday_from_monday(today);
  const sys_days monday = today - days(w);
  if (period == "last_3_days") return {today - days(3), today, "Last 3 Days"};
  if (period == "this_week") return {monday, today, "This Week"};
  if (period == "last_week") return {monday - days(7), monday - days(1), "Last Week"};
  if (period == "weekend") {
    // The latest Saturday: today on a Saturday (w 5), a day back on a Sunday
    // (w 6), w + 2 days back on Monday to Friday.
    const unsigned back = w == 5 ? 0 : (w == 6 ? 1 : w + 2);
    const sys_days saturday = today - days(back);
    return {saturday, saturday + days(1), "Weekend"};
  }
  return {today - days(7), today, "Last 7 Days"};
}

}  // namespace

std::string handle_today_spending(const Transactions& txs, const ReportClock& clock) {
  return one_day(txs, clock.local_date(), {"**Today's Expenses** (", "No transactions found for today ("});
}

std::string handle_yesterday_spending(const Transactions& txs, const ReportClock& clock) {
  // The calendar day before today: a day across a clock change is 23 or 25
  // hours long, so 24 hours back may be today or two days ago.
  return one_day(txs, date_text(clock.local_day() - std::chrono::days(1)),
                 {"**Yesterday's Expenses** (", "No transactions found for yesterday ("});
}

std::string handle_period_spending(const Transactions& txs, const ReportClock& clock, std::string_view period) {
  const Range range = range_of(period, clock.local_day());
  const std::string start = date_text(range.start), end = date_text(range.end);

  std::vector<const CachedTransaction*> selected;
  for (const CachedTransaction& tx : txs) {
    // Text comparison gives calendar order because years, months and days are zero-padded and the
    // year comes first.
    if (start <= tx.date && tx.date <= end) selected.push_back(&tx);
  }
  if (selected.empty()) {
    return Report().last("No transactions found for ", lower_label(range.label), " (", start, " to ", end, ").");
  }

  Report report;
  report.line("**", range.label, "** (", start, " to ", end, ")").blank();
  report.line("| # | Date | Description | Amount | Category |").line("|---|------|-------------|--------|----------|");
  Totals totals;
  int row = 0;
  for (const CachedTransaction* tx : selected) {
    const double value = amount_or_zero(*tx);
    totals.add(value);
    report.line("| ", std::to_string(++row), " | ", date_cell(tx->date), " | ", cell(tx->description), " | ",
                signed_money(value), " | ", category_cell(tx->category), " |");
  }
  const auto span = (range.end - range.start).count();
  // On a Monday "this_week" starts and ends today, giving a span of 0, and the divisor of 1 avoids
  // dividing by zero. On the Friday of the same week the span is 4, so 100 spent gives an average
  // of 25.
  const double divisor = span < 2 ? 1.0 : static_cast<double>(span);
  return std::move(report.blank())
      .last(total_line(totals), " \u00b7 **Daily avg:** ", money(totals.spent / divisor));
}

}  // namespace wexo::teller::chat
