// When a repeating charge falls due: month ends, leap days, quarters, weeks.
#include <gtest/gtest.h>

#include <string>

#include "common/calendar.h"
#include "teller/simulator/due_dates.h"

namespace wexo::teller::simulator {
namespace {

// The anchor stays text because is_due parses it itself, which lets the table include empty and
// unreadable anchors.
struct DueCase {
  const char* name;
  const char* anchor;
  const char* frequency;
  const char* day;
  bool due;
};

// A day that the month lacks moves to the month's last day: from 31 January that is 28 February in
// 2025 but 29 February in 2024, so the 28th is not due in 2024. Annual charges do not move, so 29
// February 2024 is next due in 2028. Weekly and biweekly charges count days: 11 to 18 June is 7,
// due weekly but not biweekly.
constexpr DueCase kCases[] = {
    {"monthly from the 31st falls on the end of February", "2025-01-31", "monthly", "2025-02-28", true},
    {"monthly from the 31st on the 29th of a leap February", "2024-01-31", "monthly", "2024-02-29", true},
    {"monthly from the 31st not on the 28th of a leap February", "2024-01-31", "monthly", "2024-02-28", false},
    {"monthly from the 31st on 31 March", "2025-01-31", "monthly", "2025-03-31", true},
    {"monthly from the 31st on 30 April", "2025-01-31", "monthly", "2025-04-30", true},
    {"monthly from the 15th on the 15th", "2025-03-15", "monthly", "2025-05-15", true},
    {"monthly never on the anchor itself", "2025-03-15", "monthly", "2025-03-15", false},
    {"monthly not before the anchor", "2025-03-15", "monthly", "2025-02-15", false},
    {"monthly not on another day", "2025-03-15", "monthly", "2025-04-16", false},
    {"quarterly three months on", "2025-01-10", "quarterly", "2025-04-10", true},
    {"quarterly six months on", "2025-01-10", "quarterly", "2025-07-10", true},
    {"quarterly not one month on", "2025-01-10", "quarterly", "2025-02-10", false},
    {"semiannual six months on", "2025-01-10", "semiannual", "2025-07-10", true},
    {"semiannual not three months on", "2025-01-10", "semiannual", "2025-04-10", false},
    {"weekly seven days on", "2025-06-11", "weekly", "2025-06-18", true},
    {"weekly not four days on", "2025-06-11", "weekly", "2025-06-15", false},
    {"biweekly fourteen days on", "2025-06-11", "biweekly", "2025-06-25", true},
    {"biweekly not seven days on", "2025-06-11", "biweekly", "2025-06-18", false},
    {"annual on the same day", "2024-03-05", "annual", "2025-03-05", true},
    {"annual from 29 February only on a 29 February", "2024-02-29", "annual", "2025-02-28", false},
    {"annual from 29 February on the next leap day", "2024-02-29", "annual", "2028-02-29", true},
    {"an unknown label is never due", "2025-06-01", "daily", "2025-06-02", false},
    {"an upper-case label is never due", "2025-05-01", "Monthly", "2025-06-01", false},
    {"an empty anchor is never due", "", "monthly", "2025-06-01", false},
    {"an unreadable anchor is never due", "2025/05/01", "monthly", "2025-06-01", false},
};

TEST(SimulatorDueDates, Table) {
  for (const DueCase& c : kCases) {
    // The day is dereferenced without a check, so each day in the table must be a valid date. Only
    // the anchor may be unreadable.
    EXPECT_EQ(is_due(c.anchor, c.frequency, *parse_date(c.day)), c.due) << c.name;
  }
}

// Both lengths of February are checked, since the month-end rule for monthly charges depends on
// the leap year.
TEST(SimulatorDueDates, MonthHelpers) {
  EXPECT_EQ(days_in_month(*parse_date("2024-02-10")), 29u);
  EXPECT_EQ(days_in_month(*parse_date("2025-02-10")), 28u);
  EXPECT_TRUE(is_last_day_of_month(*parse_date("2025-04-30")));
  EXPECT_FALSE(is_last_day_of_month(*parse_date("2025-05-30")));
  // Only year and month count, not the day: 12 months for the change of year plus 2 minus 11 gives
  // 3, although little more than two months have passed.
  EXPECT_EQ(months_between(*parse_date("2024-11-30"), *parse_date("2025-02-01")), 3);
}

}  // namespace
}  // namespace wexo::teller::simulator
