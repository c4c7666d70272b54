/*
 * Turns one stored moment into the local calendar day and then into the date texts that reports
 * match transactions against. The conversion to a day is where the time zone enters; date and
 * month texts are cut from the resulting sys_days, so calendar arithmetic after it is free of
 * clock changes.
 */
#include "teller/chat/report_clock.h"

#include <cstdio>
#include <ctime>

#include "common/calendar.h"

namespace wexo::teller::chat {

std::chrono::sys_days ReportClock::local_day(std::chrono::seconds before) const {
  const std::time_t t = std::chrono::system_clock::to_time_t(now_ - before);
  std::tm local{};
  // Fills a caller-owned tm instead of the C library's shared buffer, so concurrent calls do not
  // overwrite each other.
  localtime_r(&t, &local);
  return std::chrono::sys_days(std::chrono::year(local.tm_year + 1900) /
                               std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
                               std::chrono::day(static_cast<unsigned>(local.tm_mday)));
}

std::string ReportClock::local_date(std::chrono::seconds before) const { return date_text(local_day(before)); }

std::string ReportClock::this_month_prefix() const { return month_prefix(local_day()); }

std::string ReportClock::last_month_prefix() const {
  const std::chrono::year_month_day today(local_day());
  // Subtracting from a year_month carries the year, 2025-01 giving 2024-12, and cannot land on a
  // missing day such as 31 February.
  const std::chrono::year_month previous = std::chrono::year_month(today.year(), today.month()) - std::chrono::months(1);
  return month_prefix(std::chrono::sys_days(previous / std::chrono::day(1)));
}

std::string date_text(std::chrono::sys_days day) {
  return format_date(std::chrono::year_month_day(day)).value_or("0000-00-00");  // real clocks stay in range
}

std::string month_prefix(std::chrono::sys_days day) { return date_text(day).substr(0, 7); }

unsigned weekday_from_monday(std::chrono::sys_days day) {
  // Sunday is 0 and becomes 6; Monday is 1 and becomes 0.
  return (std::chrono::weekday(day).c_encoding() + 6) % 7;  // c_encoding counts from Sunday
}

std::optional<unsigned> days_in_month(std::string_view prefix) {
  std::string first(prefix);
  first += "-01";
  const auto date = parse_date(first);
  if (!date) return std::nullopt;
  // The year is needed for February: "2024-02" gives 29, "2025-02" gives 28.
  const std::chrono::year_month_day_last last(date->year(), std::chrono::month_day_last(date->month()));
  return static_cast<unsigned>(last.day());
}

}  // namespace wexo::teller::chat
