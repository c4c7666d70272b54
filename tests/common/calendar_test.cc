// Calendar dates: strict reading, writing, day arithmetic across month, year
// and leap-day boundaries, and today's date in the local zone.
#include "common/calendar.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/zone_guard.h"

namespace wexo {
namespace {

// An expected value of nothing means that add_days must give no date at all, not a clamped one.
struct ShiftCase {
  const char* name;
  const char* date;
  std::int64_t days;
  std::optional<std::string> expected;
};

// For the 90 days back from 2024-01-15: 15 days reach December 31, 31 more November 30, 30 more
// October 31, and the last 14 end on October 17. The shift of minus 9 quintillion days lies near
// the lower limit of int64, so the range must be checked without overflowing.
const ShiftCase kShifts[] = {
    {"no shift", "2024-05-17", 0, "2024-05-17"},
    {"within a month", "2024-05-17", 3, "2024-05-20"},
    {"into the next month", "2024-04-30", 1, "2024-05-01"},
    {"back into the previous month", "2024-05-01", -1, "2024-04-30"},
    {"into the next year", "2023-12-31", 1, "2024-01-01"},
    {"back into the previous year", "2024-01-01", -1, "2023-12-31"},
    {"to a leap day", "2024-02-28", 1, "2024-02-29"},
    {"over a leap day", "2024-02-28", 2, "2024-03-01"},
    {"back over a leap day", "2024-03-01", -1, "2024-02-29"},
    {"no leap day in a common year", "2023-02-28", 1, "2023-03-01"},
    {"no leap day in a century year", "1900-02-28", 1, "1900-03-01"},
    {"a leap day every 400 years", "2000-02-28", 1, "2000-02-29"},
    {"a leap year is 366 days", "2024-01-01", 366, "2025-01-01"},
    {"90 days back over a year end", "2024-01-15", -90, "2023-10-17"},
    {"the first writable date", "0000-01-02", -1, "0000-01-01"},
    {"before year 0", "0000-01-01", -1, std::nullopt},
    {"after year 9999", "9999-12-31", 1, std::nullopt},
    {"a shift far beyond the calendar", "2024-01-01", -9'000'000'000'000'000'000, std::nullopt},
    {"a date that does not parse", "2024-1-01", 1, std::nullopt},
    {"a date the calendar lacks", "2023-02-29", 1, std::nullopt},
};

TEST(CalendarTest, AddDaysMovesOverMonthYearAndLeapDayBoundaries) {
  for (const ShiftCase& c : kShifts) EXPECT_EQ(add_days(c.date, c.days), c.expected) << c.name;
}

// Every field has a fixed width and nothing may follow the day. 2100 has no leap day because it
// divides by 100 but not by 400.
TEST(CalendarTest, ParseDateTakesOnlyValidFourTwoTwoDates) {
  struct Case {
    const char* name;
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", "2024-05-17", true},      {"leap day", "2024-02-29", true},
      {"no such leap day", "2100-02-29", false}, {"month 13", "2024-13-01", false},
      {"day 0", "2024-01-00", false},     {"April 31", "2024-04-31", false},
      {"short year", "224-05-17", false}, {"slashes", "2024/05/17", false},
      {"trailing blank", "2024-05-17 ", false}, {"a time after it", "2024-05-17 10:00:00", false},
      {"sign", "+024-05-17", false},      {"empty", "", false},
  };
  for (const Case& c : cases) {
    const auto date = parse_date(c.text);
    EXPECT_EQ(date.has_value(), c.valid) << c.name;
    if (date) {
      // Writing the parsed date must give the same text again, so a reader that quietly moved a
      // date to a neighbouring one would be caught.
      EXPECT_EQ(format_date(*date), std::optional<std::string>(c.text)) << c.name << ": reads back";
    }
  }
}

// The "%Y-%m-%d" pattern's reading: month and day with or without their
// leading zero; parse_date keeps to the padded form.
TEST(CalendarTest, ParseYmdDateReadsUnpaddedMonthsAndDays) {
  struct Case {
    const char* text;
    const char* date;  // nullptr: no date
  };
  // Month and day take one or two digits, so "2027-001-5" fails on its third digit, while the year
  // must have all four. Signs, blanks and empty fields are refused, and so is a well-formed date
  // that the calendar lacks.
  const Case cases[] = {
      {"2027-1-5", "2027-01-05"},   {"2026-9-8", "2026-09-08"}, {"2026-12-9", "2026-12-09"},
      {"2027-01-05", "2027-01-05"}, {"2024-2-29", "2024-02-29"}, {"2023-2-29", nullptr},
      {"2027-001-5", nullptr},      {"2027-1-", nullptr},       {"2027--5", nullptr},
      {"27-1-5", nullptr},          {"2027-1-5 ", nullptr},     {"2027/1/5", nullptr},
      {"2027-+1-5", nullptr},       {"2027-13-1", nullptr},     {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto date = parse_ymd_date(c.text);
    EXPECT_EQ(date ? format_date(*date) : std::nullopt,
              c.date ? std::optional<std::string>(c.date) : std::nullopt)
        << c.text;
  }
  EXPECT_FALSE(parse_date("2027-1-5"));
}

TEST(CalendarTest, FormatDateWritesFourDigitYearsOnly) {
  using namespace std::chrono;
  // Years below 1000 are padded with zeros. Year 10000 and negative years do not fit the four
  // digits, and February 29, 2023 can be built as a chrono value but is no real date, so all three
  // give nothing.
  EXPECT_EQ(format_date(year(7) / March / 5), std::optional<std::string>("0007-03-05"));
  EXPECT_EQ(format_date(year(10000) / January / 1), std::nullopt);
  EXPECT_EQ(format_date(year(-1) / January / 1), std::nullopt);
  EXPECT_EQ(format_date(year(2023) / February / 29), std::nullopt);
}

// Today's local date as SQLite computes it, a second opinion.
std::string sqlite_today() {
  sqlite3* db = nullptr;
  std::string today;
  if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT date('now', 'localtime')", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      // Copied into a string here because SQLite frees the column text when the statement is
      // finalized.
      today = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    // Also reached when preparing failed: stmt is then null, which sqlite3_finalize accepts. Any
    // failure leaves the empty text, which the caller's comparison does not match to a date.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return today;
}

TEST(CalendarTest, TodayIsTheLocalDate) {
  // SQLite is asked before and after, since midnight may pass between the calls. The date under
  // test must then equal one of the two.
  const std::string before = sqlite_today();
  const std::string today = local_date_today();
  const std::string after = sqlite_today();
  EXPECT_TRUE(today == before || today == after) << today;
  EXPECT_TRUE(parse_date(today).has_value()) << today;

  // Fourteen hours east and twelve west of UTC are 26 hours apart, so their
  // dates always differ by one or two days: the date follows the zone.
  testing::ZoneGuard zone;
  // POSIX zone texts count the offset westward, so the minus sign here means ahead of UTC and the
  // plus sign below means behind it.
  zone.set("EAST-14");
  const std::string east = local_date_today();
  zone.set("WEST+12");
  const std::string west = local_date_today();
  // At 11:00 UTC on the 5th it is 01:00 on the 6th in the east and 23:00 on the 4th in the west,
  // two days apart. At 13:00 UTC the west has reached the 5th, which leaves one.
  EXPECT_TRUE(add_days(west, 1) == east || add_days(west, 2) == east) << west << " / " << east;
}

}  // namespace
}  // namespace wexo
