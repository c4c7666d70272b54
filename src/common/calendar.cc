#include "common/calendar.h"

#include <cstdio>
#include <ctime>

namespace wexo {
namespace {

// More days than lie between 0000-01-01 and 9999-12-31: a shift beyond it
// cannot land on a writable date, and refusing it early keeps the day count
// far from overflow.
constexpr std::int64_t kMaxShift = 10000LL * 366;

// The value of the `count` ASCII digits at the start of `text`, or -1.
int digits(std::string_view text, std::size_t count) {
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string local_date_today() { return local_time_now("%Y-%m-%d"); }

std::string local_time_now(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t written = std::strftime(text, sizeof text, format, &local);
  return std::string(text, written);
}

std::optional<std::chrono::year_month_day> parse_date(std::string_view text) {
  // Ten characters leave the pattern's reading no choice but 4, 2 and 2 digits.
  if (text.size() != 10) return std::nullopt;
  return parse_ymd_date(text);
}

std::optional<std::chrono::year_month_day> parse_ymd_date(std::string_view text) {
  const std::size_t first = text.find('-');
  const std::size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
  if (first != 4 || second == std::string_view::npos) return std::nullopt;
  const std::string_view month = text.substr(5, second - 5), day = text.substr(second + 1);
  if (month.empty() || month.size() > 2 || day.empty() || day.size() > 2) return std::nullopt;
  const int y = digits(text, 4), m = digits(month, month.size()), d = digits(day, day.size());
  if (y < 0 || m < 0 || d < 0) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                         std::chrono::day(static_cast<unsigned>(d))};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<std::string> format_date(std::chrono::year_month_day date) {
  const int year = static_cast<int>(date.year());
  if (!date.ok() || year < 0 || year > 9999) return std::nullopt;
  char text[40];  // room for any int, so that no compiler sees a truncation
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return std::string(text);
}

std::optional<std::string> add_days(std::string_view date, std::int64_t days) {
  const auto start = parse_date(date);
  if (!start || days > kMaxShift || days < -kMaxShift) return std::nullopt;
  return format_date(std::chrono::year_month_day(std::chrono::sys_days(*start) + std::chrono::days(days)));
}

}  // namespace wexo
