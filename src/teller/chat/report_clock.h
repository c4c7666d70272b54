// The moment a chat answer is computed for, and the local calendar facts the
// reports read from it: today, a date some seconds back, weekdays, month
// prefixes and month lengths.
//
// Local means the C library's time zone (TZ, else the system zone) at the
// moment of each call. A clock is a plain value; all functions are
// thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wexo::teller::chat {

using Moment = std::chrono::system_clock::time_point;

class ReportClock {
 public:
  explicit ReportClock(Moment now = std::chrono::system_clock::now()) : now_(now) {}

  Moment now() const { return now_; }

  // The local date of the moment `before` ahead of now, as days since the
  // epoch of the civil calendar (sys_days), so that date arithmetic is exact.
  std::chrono::sys_days local_day(std::chrono::seconds before = {}) const;

  // local_day(before) as "YYYY-MM-DD".
  std::string local_date(std::chrono::seconds before = {}) const;

  // "YYYY-MM" of today's month, and of the month before it (December of the
  // previous year in January).
  std::string this_month_prefix() const;
  std::string last_month_prefix() const;

 private:
  Moment now_;
};

// `day` as "YYYY-MM-DD".
std::string date_text(std::chrono::sys_days day);

// "YYYY-MM" of `day`'s month.
std::string month_prefix(std::chrono::sys_days day);

// 0 for Monday to 6 for Sunday.
unsigned weekday_from_monday(std::chrono::sys_days day);

// The number of days of the month a "YYYY-MM" prefix names (the day before
// the first of the next month); nothing when the prefix names no month.
std::optional<unsigned> days_in_month(std::string_view prefix);

}  // namespace wexo::teller::chat
