/*
 * Converts between clock instants and RFC 3339 text. Both writers go through format, which splits
 * the instant into whole seconds and a fraction, picks a wall clock with its offset, and joins the
 * date-time, fraction and offset texts. The parser checks the fixed columns first, then moves a
 * cursor over the optional fraction and the required zone, and only then computes the instant. No
 * state is kept between calls.
 */
#include "common/rfc3339.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/local_time.h"

namespace wexo {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// ".mmm", ".mmmmmm" or ".nnnnnnnnn" for a fraction of `nanos`, or "".
std::string fraction_text(long long nanos) {
  if (nanos == 0) return {};
  char fraction[24];
  // The coarsest unit that divides the fraction evenly sets the digit count, and zero padding
  // keeps the place value: 5,000,000 gives ".005" and 125,500,000 gives ".125500".
  if (nanos % 1'000'000 == 0) {
    std::snprintf(fraction, sizeof fraction, ".%03lld", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0) {
    std::snprintf(fraction, sizeof fraction, ".%06lld", nanos / 1'000);
  } else {
    std::snprintf(fraction, sizeof fraction, ".%09lld", nanos);
  }
  return fraction;
}

// "+HH:MM" or "-HH:MM" for an offset east of UTC.
std::string offset_text(seconds offset) {
  // The sign is written separately, so the division and remainder work on the magnitude: -12,600
  // seconds are 210 minutes, written "-03:30".
  const long long total_minutes = std::llabs(static_cast<long long>(offset.count())) / 60;
  char text[24];
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", offset.count() < 0 ? '-' : '+', total_minutes / 60,
                total_minutes % 60);
  return text;
}

// `wall` (a date and a time of day with no zone) as "YYYY-MM-DDTHH:MM:SS".
std::string date_time_text(std::chrono::local_seconds wall) {
  const auto day = std::chrono::floor<std::chrono::days>(wall);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss<seconds> time(wall - day);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string format(system_clock::time_point at, bool local) {
  // Rounding down, not toward zero, keeps the fraction non-negative before 1970: half a second
  // before the epoch becomes second -1 plus 500,000,000 nanoseconds, written as 23:59:59.500.
  const auto whole = std::chrono::floor<seconds>(at);
  const long long nanos = std::chrono::duration_cast<nanoseconds>(at - whole).count();
  const std::chrono::sys_seconds instant(whole.time_since_epoch());
  // For UTC the same count of seconds is merely relabelled as wall time, with a zero offset.
  const WallClock clock = local ? local_wall_clock(instant)
                                : WallClock{std::chrono::local_seconds(instant.time_since_epoch()), seconds(0)};
  return date_time_text(clock.wall) + fraction_text(nanos) + offset_text(clock.offset);
}

// Reads `count` ASCII digits at `pos` of `text` into *value.
bool read_digits(std::string_view text, std::size_t pos, std::size_t count, int* value) {
  // This bound is tested before any character is read, and *value is written only on success.
  if (pos + count > text.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

std::string rfc3339_utc(system_clock::time_point at) { return format(at, /*local=*/false); }

std::string rfc3339_local(system_clock::time_point at) { return format(at, /*local=*/true); }

std::optional<system_clock::time_point> parse_rfc3339(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The size test comes before the first direct index, so the separators at 4 to 16 can be read
  // without further checks; 19 is the length of the date and time up to the seconds.
  if (!read_digits(text, 0, 4, &year) || text.size() < 19 || text[4] != '-' || !read_digits(text, 5, 2, &month) ||
      text[7] != '-' || !read_digits(text, 8, 2, &day) ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !read_digits(text, 11, 2, &hour) ||
      text[13] != ':' || !read_digits(text, 14, 2, &minute) || text[16] != ':' ||
      !read_digits(text, 17, 2, &second)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;

  std::size_t pos = 19;
  long long nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
      // Digits past the ninth are counted but not added, so nanos cannot overflow before the
      // length test below refuses them.
      if (digits < 9) nanos = nanos * 10 + (text[pos] - '0');
    }
    if (digits == 0 || digits > 9) return std::nullopt;
    // Scales the digits to nanoseconds: ".125" reads as 125 and takes six more factors of ten,
    // giving 125,000,000.
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
  }

  seconds offset(0);
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int off_hours = 0, off_minutes = 0;
    // The hours may end exactly at the end of the text, so the colon's position needs its own
    // bound check.
    if (!read_digits(text, pos + 1, 2, &off_hours) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !read_digits(text, pos + 4, 2, &off_minutes) || off_hours > 23 || off_minutes > 59) {
      return std::nullopt;
    }
    offset = std::chrono::hours(off_hours) + std::chrono::minutes(off_minutes);
    if (text[pos] == '-') offset = -offset;
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  // The fields are first taken as if they were UTC, and subtracting the offset then gives the true
  // instant: 09:00 at -04:00 is 13:00 UTC. Second 60 needs no special case, because the addition
  // carries it into the next minute.
  const std::chrono::sys_seconds wall_as_utc = std::chrono::sys_days(date) + std::chrono::hours(hour) +
                                               std::chrono::minutes(minute) + seconds(second);
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      (wall_as_utc - offset).time_since_epoch() + nanoseconds(nanos)));
}

}  // namespace wexo
