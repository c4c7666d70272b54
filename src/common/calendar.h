// Calendar dates as the store and the page write them: "YYYY-MM-DD" text,
// which sorts like the dates it names.
//
// Date arithmetic runs on the proleptic Gregorian calendar of std::chrono
// (month lengths and leap years included). All functions are thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wexo {

// Today's date in the machine's local time zone (the C library's: TZ, else
// the system zone), as "YYYY-MM-DD". A process that changes TZ while it runs
// must call tzset() for the change to be seen.
std::string local_date_today();

// The current local time (as local_date_today reads it) written with the
// strftime `format` ("%H:%M:%S"); at most 63 bytes.
std::string local_time_now(const char* format);

// `text` read as a valid date "YYYY-MM-DD" (four-digit year, two-digit month
// and day, nothing around it); nothing for any other text or for a date the
// calendar lacks ("2023-02-29").
std::optional<std::chrono::year_month_day> parse_date(std::string_view text);

// `text` read as the "%Y-%m-%d" pattern reads a date: a four-digit year,
// then a month and a day of one or two digits each, so "2027-1-5" as well
// as "2027-01-05"; nothing for any other text or for a date the calendar
// lacks. For dates that a person types, or that a Part reads with that
// pattern; write the result back with format_date before comparing texts.
std::optional<std::chrono::year_month_day> parse_ymd_date(std::string_view text);

// `date` as "YYYY-MM-DD"; nothing when it is not a valid date or its year
// lies outside 0000 to 9999, which the four-digit form cannot write.
std::optional<std::string> format_date(std::chrono::year_month_day date);

// The date `days` days after `date` (before it when negative), as
// "YYYY-MM-DD"; nothing when `date` does not parse or the result cannot be
// written (see format_date).
std::optional<std::string> add_days(std::string_view date, std::int64_t days);

}  // namespace wexo
