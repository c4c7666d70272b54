/*
 * Decides due days by testing one calendar day at a time against an anchor date, so callers walk
 * the days and ask about each. Weekly and biweekly work on the distance in days, the month-based
 * labels on the day of the month and, where needed, the distance in months. No state is kept
 * between calls.
 */
#include "teller/simulator/due_dates.h"

#include "common/calendar.h"

namespace wexo::teller::simulator {
namespace {

using std::chrono::sys_days;

// The same day of the month, or the month's last day when the anchor's day
// does not exist in it (an anchor on the 31st is due on 30 April).
bool same_day_of_month(std::chrono::year_month_day anchor, std::chrono::year_month_day day) {
  if (day.day() == anchor.day()) return true;
  // Both tests are needed: an anchor on the 30th is due on 28 February, but not on 31 March,
  // because March has a 30th.
  return is_last_day_of_month(day) && static_cast<unsigned>(anchor.day()) > days_in_month(day);
}

bool every_n_months(std::chrono::year_month_day anchor, std::chrono::year_month_day day, int n) {
  const int months = months_between(anchor, day);
  // From 30 November to 28 February is 3 months, and the short month's last day stands in for the
  // 30th, so a quarterly charge is due.
  return months >= 1 && months % n == 0 && same_day_of_month(anchor, day);
}

}  // namespace

unsigned days_in_month(std::chrono::year_month_day date) {
  return static_cast<unsigned>(std::chrono::year_month_day_last(date.year(), std::chrono::month_day_last(date.month())).day());
}

bool is_last_day_of_month(std::chrono::year_month_day date) {
  return static_cast<unsigned>(date.day()) == days_in_month(date);
}

int months_between(std::chrono::year_month_day a, std::chrono::year_month_day b) {
  return (static_cast<int>(b.year()) - static_cast<int>(a.year())) * 12 +
         (static_cast<int>(static_cast<unsigned>(b.month())) - static_cast<int>(static_cast<unsigned>(a.month())));
}

bool is_due_from(std::chrono::year_month_day anchor, std::string_view frequency, std::chrono::year_month_day day) {
  // Also keeps d above zero, since 0 % 7 would make the anchor itself due.
  if (sys_days(day) <= sys_days(anchor)) return false;
  const auto d = (sys_days(day) - sys_days(anchor)).count();
  if (frequency == "weekly") return d % 7 == 0;
  if (frequency == "biweekly") return d % 14 == 0;
  if (frequency == "annual") return day.month() == anchor.month() && day.day() == anchor.day();
  if (frequency == "monthly") return same_day_of_month(anchor, day);
  if (frequency == "quarterly") return every_n_months(anchor, day, 3);
  if (frequency == "semiannual") return every_n_months(anchor, day, 6);
  return false;
}

bool is_due(std::string_view anchor, std::string_view frequency, std::chrono::year_month_day day) {
  const auto parsed = parse_ymd_date(anchor);
  return parsed && is_due_from(*parsed, frequency, day);
}

}  // namespace wexo::teller::simulator
