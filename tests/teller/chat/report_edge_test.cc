// The reports' edge cases on small lists: signs and unreadable amounts, row
// limits, month arithmetic, the change markers, grouping and pairing, and
// the escaping of outside text.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "teller/chat/chat_fixture.h"
#include "teller/chat/reports/accounts.h"
#include "teller/chat/reports/categories.h"
#include "teller/chat/reports/day_spending.h"
#include "teller/chat/reports/merchants.h"
#include "teller/chat/reports/month_comparison.h"
#include "teller/chat/reports/monthly.h"
#include "teller/chat/reports/recurring.h"
#include "teller/chat/reports/refunds.h"

namespace wexo::teller::chat {
namespace {

using testing::clock_at;
using testing::chat_row;

// Each test feeds hand-built rows from chat_row, mostly newest first, to a report function and
// checks the Markdown it returns. Reports that depend on the current day also take a ReportClock,
// usually from clock_at, so no result hangs on the real date. Whole answers are compared where
// wording and layout matter; elsewhere starts_with, ends_with and the substring check in has pin a
// single line, so a row can be checked without fixing the rest of the table. The tests share no
// data: each builds its own lists and can run alone or in any order.
bool has(const std::string& answer, const std::string& piece) { return answer.find(piece) != std::string::npos; }

// The time zone fixture matters because reports pick rows by local calendar date: the clock change
// test below reads 07:30 UTC as 00:30 in Los Angeles.
class ChatReportEdges : public testing::ChatTimeZone {};

TEST_F(ChatReportEdges, OneDaySignsTotalsAndUnreadableAmounts) {
  const ReportClock clock = clock_at(2026, 3, 8);
  // A row built from only an amount and a date gets the description SHOP and the category
  // Shopping, which is why those words turn up in expected tables throughout.
  Transactions day = {chat_row("-4.50", "2026-03-08"), chat_row("10", "2026-03-08", "PAY", ""),
                      chat_row("n/a", "2026-03-08", "ODD")};
  // An unreadable amount keeps its row but counts as zero: n/a prints as +$0.00 and leaves both
  // totals at $4.50 and $10.00.
  EXPECT_EQ(handle_today_spending(day, clock),
            "**Today's Expenses** (2026-03-08)\n\n| # | Description | Amount | Category |\n"
            "|---|-------------|--------|----------|\n| 1 | SHOP | -$4.50 | Shopping |\n| 2 | PAY | +$10.00 | \u2014 |\n"
            "| 3 | ODD | +$0.00 | Shopping |\n\n**Total spent:** $4.50 \u00b7 **Income:** $10.00");
  // With no credits in the list the income half of the last line is dropped, so the answer has to
  // end right after the spent amount.
  EXPECT_TRUE(handle_today_spending({chat_row("-4.50", "2026-03-08")}, clock).ends_with("\n\n**Total spent:** $4.50"));
  EXPECT_EQ(handle_today_spending({}, clock), "No transactions found for today (2026-03-08).");
  // An unrecognised period name falls back to the last 7 days. The range starts seven days before
  // today and includes today, so it spans eight dates.
  EXPECT_EQ(handle_period_spending({}, clock, "fortnight"),
            "No transactions found for last 7 days (2026-03-01 to 2026-03-08).");
}

// Yesterday is the calendar day before today, also when a clock change
// made that day 23 hours long: at 00:30 on the day after the spring change,
// 24 hours back is still two days ago.
TEST_F(ChatReportEdges, YesterdayAcrossAClockChange) {
  // The Saturday row is there to catch plain subtraction: 00:30 on 9 March is 07:30 UTC, and 24
  // hours earlier the zone is still on winter time, which makes it 23:30 on Saturday 7 March.
  const Transactions txs = {chat_row("-7", "2026-03-08", "SUNDAY SHOP"), chat_row("-9", "2026-03-07", "SATURDAY SHOP")};
  const ReportClock after_spring_change(std::chrono::sys_days(std::chrono::year(2026) / 3 / 9) +
                                        std::chrono::minutes(7 * 60 + 30));  // 00:30 in Los Angeles
  const std::string answer = handle_yesterday_spending(txs, after_spring_change);
  EXPECT_TRUE(answer.starts_with("**Yesterday's Expenses** (2026-03-08)")) << answer;
  EXPECT_TRUE(has(answer, "SUNDAY SHOP")) << answer;
  // The opposite case is a day of 25 hours. From 23:30 on 1 November, 24 hours back is 00:30 on
  // that same Sunday, so subtracting hours would give today instead of 31 October.
  const ReportClock after_autumn_change(std::chrono::sys_days(std::chrono::year(2026) / 11 / 2) +
                                        std::chrono::minutes(7 * 60 + 30));  // 23:30 on Sunday 1 November
  EXPECT_EQ(handle_yesterday_spending({}, after_autumn_change), "No transactions found for yesterday (2026-10-31).");
}

TEST_F(ChatReportEdges, PeriodRanges) {
  struct Case {
    const char* name;
    ReportClock clock;
    const char* period;
    const char* title;
  };
  // Weeks run Monday to Sunday. On a Saturday the weekend range already reaches to the next day,
  // while on a Friday it is still the weekend before. Last 3 Days covers four dates, the 13th to
  // the 16th, because today is added to the three before it. Period names are case-sensitive, so
  // Last_Week is unknown and gets the default range.
  const Case cases[] = {
      {"last week on a Wednesday", clock_at(2026, 3, 18), "last_week", "**Last Week** (2026-03-09 to 2026-03-15)"},
      {"last week on a Monday", clock_at(2026, 3, 16), "last_week", "**Last Week** (2026-03-09 to 2026-03-15)"},
      {"weekend on a Saturday", clock_at(2026, 3, 14), "weekend", "**Weekend** (2026-03-14 to 2026-03-15)"},
      {"weekend on a Sunday", clock_at(2026, 3, 15), "weekend", "**Weekend** (2026-03-14 to 2026-03-15)"},
      {"weekend on a Friday", clock_at(2026, 3, 20), "weekend", "**Weekend** (2026-03-14 to 2026-03-15)"},
      {"this week on a Monday", clock_at(2026, 3, 16), "this_week", "**This Week** (2026-03-16 to 2026-03-16)"},
      {"three days", clock_at(2026, 3, 16), "last_3_days", "**Last 3 Days** (2026-03-13 to 2026-03-16)"},
      {"unknown", clock_at(2026, 3, 16), "Last_Week", "**Last 7 Days** (2026-03-09 to 2026-03-16)"},
  };
  // These dates put at least one row into every range above. A range without rows would return the
  // "No transactions found" sentence and have no title to compare.
  const Transactions txs = {chat_row("-8.00", "2026-03-14"), chat_row("-8.00", "2026-03-15"), chat_row("-8.00", "2026-03-16")};
  for (const Case& c : cases) {
    EXPECT_TRUE(handle_period_spending(txs, c.clock, c.period).starts_with(c.title)) << c.name;
  }
  // Eight dates divided by 7; one date (This Week on a Monday) by 1.
  EXPECT_TRUE(handle_period_spending(txs, clock_at(2026, 3, 16), "x").ends_with("**Daily avg:** $3.43"));
  // The check above spreads three charges of $8.00 over 7, and 24 / 7 gives $3.43. Here only the
  // row of 16 March is in range, so $8.00 is divided by one day.
  EXPECT_TRUE(handle_period_spending(txs, clock_at(2026, 3, 16), "this_week").ends_with("**Daily avg:** $8.00"));
}

TEST_F(ChatReportEdges, MonthSummaries) {
  // The running month is averaged over the days so far, today included: 250 / 10 = $25.00. A
  // finished month, as in the next check, is averaged over its full length.
  EXPECT_TRUE(has(handle_this_month_spending({chat_row("-250", "2026-03-02")}, clock_at(2026, 3, 10)),
                  "- **Daily average:** $25.00\n"));
  EXPECT_TRUE(has(handle_last_month_spending({chat_row("-290", "2024-02-02")}, clock_at(2024, 3, 10)),
                  "- **Daily average:** $10.00\n"));  // February of a leap year: 29 days
  // From January the previous month must also step back a year, to 2026-12.
  EXPECT_TRUE(has(handle_last_month_spending({chat_row("-310", "2026-12-24")}, clock_at(2027, 1, 10)),
                  "**Last Month's Summary** (2026-12)\n\n- **Total spent:** $310.00\n"));
  // This line puts the minus after the dollar sign, unlike the -$4.50 form of the table rows.
  EXPECT_TRUE(has(handle_this_month_spending({chat_row("-20", "2026-03-02")}, clock_at(2026, 3, 10)),
                  "- **Net:** $-20.00\n"));
  // An empty month still gets its summary lines, but the category table is left out together with
  // its heading.
  const std::string empty = handle_this_month_spending({}, clock_at(2026, 3, 10));
  EXPECT_TRUE(empty.ends_with("- **Transactions:** 0\n"));
  EXPECT_FALSE(has(empty, "Top Categories"));

  // Eleven categories of $5.00 each are one more than the table shows. All tie, so the name
  // decides and Category 20 drops out; two-digit numbers keep name order and number order the
  // same. The share is taken from the full $55.00, giving 9.1%, where the ten visible rows alone
  // would give 10.0%.
  Transactions eleven;
  for (int i = 10; i <= 20; ++i) {
    eleven.push_back(chat_row("-5", "2026-03-02", "SHOP", ("Category " + std::to_string(i)).c_str()));
  }
  const std::string ten = handle_this_month_spending(eleven, clock_at(2026, 3, 10));
  EXPECT_TRUE(has(ten, "| Category 19 | $5.00 | 9.1% |\n"));
  EXPECT_FALSE(has(ten, "| Category 20 |")) << "ties keep the order of the names";
}

TEST_F(ChatReportEdges, DailyAverageListsSevenRecentDays) {
  // Twenty days in a row with one charge each, $1.00 except for $99.00 on the 5th. Nineteen days
  // therefore tie for the lowest, and the earliest of them, 1 March, is expected.
  Transactions txs;
  for (int day = 20; day >= 1; --day) {
    txs.push_back(chat_row(day == 5 ? "-99" : "-1", ("2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day)).c_str()));
  }
  const std::string answer = handle_daily_average(txs, clock_at(2026, 3, 20));
  EXPECT_TRUE(has(answer, "- **Days with spending:** 20\n- **Highest day:** 2026-03-05 ($99.00)\n"
                          "- **Lowest day:** 2026-03-01 ($1.00)\n"));
  // The seven most recent days run from the 14th to the 20th, so the 13th is the first one left
  // out.
  EXPECT_TRUE(has(answer, "| 2026-03-14 | $1.00 |\n"));
  EXPECT_FALSE(has(answer, "| 2026-03-13 |"));
  // Without spending the average is zero rather than a division by zero, and the highest and
  // lowest day lines and the table are missing.
  EXPECT_EQ(handle_daily_average({}, clock_at(2026, 3, 20)),
            "**Daily Spending Average** (This Month)\n\n- **Average:** $0.00/day\n- **Total:** $0.00\n"
            "- **Days with spending:** 0\n");
}

TEST_F(ChatReportEdges, WeekdayAgainstWeekendSentences) {
  const ReportClock clock = clock_at(2026, 3, 20);
  struct Case {
    const char* name;
    Transactions txs;
    const char* sentence;
  };
  // In the weekends case Saturday 7 March holds two charges, $60.00 together, against $20.00 on a
  // Monday: (60 - 20) / 20 is 200% more. Averaging per charge would compare 30 with 20 and give
  // 50%, so the second Saturday row tells the two methods apart. When one side is zero there is no
  // base for a percentage, and a fixed sentence is used.
  const Case cases[] = {
      {"equal", {chat_row("-40", "2026-03-03"), chat_row("-40", "2026-03-07")},
       "Your spending is similar on weekdays and weekends."},
      {"weekends", {chat_row("-30", "2026-03-07"), chat_row("-30", "2026-03-07"), chat_row("-20", "2026-03-02")},
       "You spend **200% more** on weekends."},
      {"weekdays", {chat_row("-30", "2026-03-03"), chat_row("-10", "2026-03-08")}, "You spend **200% more** on weekdays."},
      {"only weekends", {chat_row("-30", "2026-03-07")}, "All of this month's spending was on weekends."},
      {"only weekdays", {chat_row("-30", "2026-03-09")}, "All of this month's spending was on weekdays."},
      {"nothing", {}, "Your spending is similar on weekdays and weekends."},
  };
  for (const Case& c : cases) {
    const std::string answer = handle_weekday_vs_weekend(c.txs, clock);
    // The leading bar and blank line tie the sentence to the end of the table, and ends_with makes
    // it the last text of the answer.
    EXPECT_TRUE(answer.ends_with(std::string("|\n\n") + c.sentence)) << c.name << "\n" << answer;
    // A percentage taken over a side with no spending would print as inf.
    EXPECT_FALSE(has(answer, "inf")) << c.name;
  }
}

TEST_F(ChatReportEdges, ChangeMarkers) {
  // The arguments are the new value, then the old one. The result carries no percent sign; the
  // comparison tables below show it added after the number.
  EXPECT_EQ(change_marker(120, 100), "\u2191 20.0");
  // A drop of 0.4% is small enough to be shown as no change, in the number as well as the arrow.
  EXPECT_EQ(change_marker(99.6, 100), "\u2192 0.0");
  // A rise from zero has no base to divide by and is reported as 100%.
  EXPECT_EQ(change_marker(50, 0), "\u2191 100.0");
  EXPECT_EQ(change_marker(0, 0), "\u2192 0.0");
  EXPECT_EQ(change_marker(0, 40), "\u2193 100.0");

  // March holds 50 + 70 = $120.00 against $30.00 in February, hence 300%. Transfers & Fees counts
  // towards that total yet gets no category row, whereas the similar name Transfers does, so the
  // exclusion must not match on part of a name. A category seen only last month, Gone, is still
  // listed.
  const std::string comparison = handle_month_comparison(
      {chat_row("-50", "2026-03-02", "A", "Transfers"), chat_row("-70", "2026-03-02", "B", "Transfers & Fees"),
       chat_row("-30", "2026-02-02", "C", "Gone")},
      clock_at(2026, 3, 10));
  EXPECT_TRUE(has(comparison, "| **Spending** | $120.00 | $30.00 | \u2191 300.0% |\n"));
  EXPECT_TRUE(has(comparison, "| Transfers | $50.00 | $0.00 | \u2191 100.0% |\n"));
  EXPECT_TRUE(has(comparison, "| Gone | $0.00 | $30.00 | \u2193 100.0% |\n"));
  EXPECT_FALSE(has(comparison, "| Transfers & Fees |"));
}

TEST_F(ChatReportEdges, TrendStepsBackThirtyDays) {
  // Thirty days before 31 March is 1 March, and thirty more is 30 January, so the last three rows
  // read January, March, March.
  EXPECT_TRUE(has(handle_spending_trend({}, clock_at(2026, 3, 31)),
                  "| January 2026 | $0.00 \u2192 0% | 0 | $0.00 |\n| March 2026 | $0.00 \u2192 0% | 0 | $0.00 |\n"
                  "| March 2026 |"));
  // From 15 March the steps land on 13 February and 14 January, one row per month. The last column
  // divides by the full length of the month even while it is running: 50 / 31 = $1.61. A month
  // that follows an empty one shows no change here, unlike change_marker, which reports 100%.
  const std::string trend = handle_spending_trend({chat_row("-50", "2026-03-02"), chat_row("-200", "2026-01-02")},
                                                  clock_at(2026, 3, 15));
  EXPECT_TRUE(has(trend, "| January 2026 | $200.00 \u2192 0% | 1 | $6.45 |\n"
                         "| February 2026 | $0.00 \u2193 100% | 0 | $0.00 |\n"
                         "| March 2026 | $50.00 \u2192 0% | 1 | $1.61 |\n"));
}

TEST_F(ChatReportEdges, CategoryReports) {
  const ReportClock clock = clock_at(2026, 3, 10);
  // Matching ignores case and works in both directions: the asked text may be part of the
  // category, or, as in the next check, the category part of the asked text.
  EXPECT_TRUE(category_matches("Food & Dining", "dining"));
  EXPECT_TRUE(category_matches("Food", "Food & Dining"));
  EXPECT_TRUE(category_matches("Travel", ""));
  EXPECT_FALSE(category_matches("", ""));
  EXPECT_EQ(handle_category_breakdown({chat_row("-5", "2026-03-02", "X", "Transfers & Fees"), chat_row("-5", "2026-03-02", "Y", "")},
                                      clock, false),
            "No spending data found for this month.");

  // The table stops at 25 rows and says how many follow, while the total still covers all 30
  // charges: 30 x $2.00 = $60.00.
  Transactions thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back(chat_row("-2", "2026-03-02", "DINER", "Food & Dining"));
  const std::string listed = handle_category_spending(thirty, clock, "dining", std::nullopt);
  EXPECT_TRUE(has(listed, "| 25 | 2026-03-02 | DINER | $2.00 |\n| | | ... +5 more | |\n\n"));
  EXPECT_TRUE(listed.ends_with("**Total:** $60.00 (30 transactions)"));
  EXPECT_EQ(handle_category_spending(thirty, clock, "Travel", std::nullopt), "No Travel spending found in this month.");

  // The categories are C10 to C29 with equal amounts. Fifteen rows fit, so C24 is the last one
  // shown, and the total again includes those cut off.
  Transactions twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(chat_row("-1", "2026-03-02", "X", ("C" + std::to_string(i + 10)).c_str()));
  const std::string breakdown = handle_category_breakdown(twenty, clock, false);
  EXPECT_TRUE(has(breakdown, "| C24 |"));
  EXPECT_FALSE(has(breakdown, "| C25 |"));
  EXPECT_TRUE(breakdown.ends_with("**Total spending:** $20.00"));
  EXPECT_TRUE(has(handle_category_comparison({chat_row("-50", "2026-03-02", "GYM", "Health & Wellness")}, clock, "wellness"),
                  "- **Change:** \u2191 100.0%\n"));
}

TEST_F(ChatReportEdges, MerchantReports) {
  const ReportClock clock = clock_at(2026, 3, 10);
  // The search lists and counts a credit but does not add it to the total, which holds spending
  // only.
  const Transactions credits = {chat_row("5", "2026-03-02", "ACME REFUND")};
  EXPECT_TRUE(handle_merchant_search(credits, clock, "acme", std::nullopt).ends_with("**Total:** $0.00 across 1 transactions"));
  EXPECT_EQ(handle_merchant_search(credits, clock, "Zed", std::string("this month")),
            "No transactions found for \"Zed\" in this month.");

  // Merchants are grouped without regard to case or punctuation, so the first two rows merge into
  // 1 + 2 = $3.00 under the spelling of the first. Digits do count, which keeps STORE 12 and STORE
  // 13 apart.
  const std::string top = handle_top_merchants(
      {chat_row("-1", "2026-03-05", "Corner Cafe"), chat_row("-2", "2026-03-04", "CORNER CAFE!"), chat_row("-3", "2026-03-03", "STORE 12"),
       chat_row("-3", "2026-03-03", "STORE 13")},
      clock);
  EXPECT_TRUE(has(top, "| 1 | Corner Cafe | $3.00 | 2 |\n"));
  EXPECT_TRUE(has(top, "| STORE 12 | $3.00 | 1 |\n"));
  EXPECT_TRUE(has(top, "| STORE 13 | $3.00 | 1 |\n"));

  // The limit is exclusive: a charge of exactly $5.00 is not below 5.
  const std::string small = handle_small_charges({chat_row("-5.00", "2026-03-02", "FIVE"), chat_row("-4.99", "2026-03-02", "UNDER")},
                                                 clock, 5);
  EXPECT_TRUE(has(small, "| 1 | 2026-03-02 | UNDER | $4.99 | Shopping |\n"));
  EXPECT_FALSE(has(small, "FIVE"));

  // The minimum is compared with the size of the amount, whatever its sign, so the $25.00 credit
  // passes and the $10.00 charge does not. The total adds sizes too, 25 + 30 = $55.00, unlike the
  // merchant search above.
  const std::string uber = handle_search_transactions(
      {chat_row("25", "2026-03-02", "UBER REFUND"), chat_row("-30", "2026-03-01", "UBER TRIP"), chat_row("-10", "2026-03-01", "UBER EATS")},
      std::string("uber"), 20.0);
  EXPECT_TRUE(has(uber, "**Search Results** for \"uber\" (over $20.00) \u2014 2 found\n"));
  EXPECT_TRUE(uber.ends_with("**Total:** $55.00"));
  // With neither text nor minimum every row matches; 30 are shown and the total covers all 31.
  Transactions many;
  for (int i = 0; i < 31; ++i) many.push_back(chat_row("-1", "2026-03-01"));
  EXPECT_TRUE(has(handle_search_transactions(many, std::nullopt, std::nullopt), "| | | ... +1 more | | |\n\n**Total:** $31.00"));
}

// Three charges a month apart, newest first, the last on 2026-03-01.
Transactions monthly(const char* description, const char* category, std::initializer_list<const char*> amounts) {
  Transactions txs;
  // The month counts down from March, so pass at most three amounts: a fourth would get the month
  // 00.
  int month = 3;
  for (const char* amount : amounts) {
    const std::string date = "2026-0" + std::to_string(month--) + "-01";
    txs.push_back(chat_row(amount, date.c_str(), description, category));
  }
  return txs;
}

TEST_F(ChatReportEdges, SubscriptionsAreRegularServices) {
  const ReportClock clock = clock_at(2026, 3, 18);
  struct Case {
    const char* name;
    Transactions txs;
    const char* row;  // nullptr: no subscription
  };
  // Eight charges of one price, two days apart. A steady price alone must not be enough to make a
  // subscription.
  Transactions weekly;
  for (int day = 1; day <= 15; day += 2) {
    const std::string date = "2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    weekly.push_back(chat_row("-5.25", date.c_str(), "CORNER COFFEE", "Coffee & Cafes"));
  }
  // A subscription needs a steady price or a service category: changing amounts pass under
  // Entertainment, not under Shopping. The monthly price is the average, (10 + 13 + 16) / 3 =
  // $13.00, and the year is twelve times that. The insurance case is steady and filed under
  // Shopping, so only its description can mark it as a bill. Two charges are too few, and a last
  // charge 76 days before the clock's date is too old. The irregular case has gaps of 9 and 81
  // days, which fit no monthly rhythm although their average is 45.
  const Case cases[] = {
      {"one price each month", monthly("STREAM", "Shopping", {"-15.99", "-15.99", "-15.99"}),
       "| STREAM | $15.99 | $191.88 | Shopping |\n"},
      {"a service category", monthly("PLAYBOX", "Entertainment", {"-10", "-13", "-16"}),
       "| PLAYBOX | $13.00 | $156.00 | Entertainment |\n"},
      {"shopping of changing amounts", monthly("SHOP", "Shopping", {"-10", "-13", "-16"}), nullptr},
      {"rent is a bill", monthly("RENT PAYMENT", "Housing", {"-1850", "-1850", "-1850"}), nullptr},
      {"utilities are bills", monthly("CON EDISON", "Utilities", {"-96.40", "-107.70", "-119.00"}), nullptr},
      {"insurance is a bill", monthly("GEICO AUTO", "Shopping", {"-118", "-118", "-118"}), nullptr},
      {"two charges", monthly("STREAM", "Entertainment", {"-15.99", "-15.99"}), nullptr},
      {"no longer charged", {chat_row("-15.99", "2026-01-01", "STREAM", "Entertainment"),
                             chat_row("-15.99", "2025-12-01", "STREAM", "Entertainment"),
                             chat_row("-15.99", "2025-11-01", "STREAM", "Entertainment")}, nullptr},
      {"coffee every other day", weekly, nullptr},
      {"an irregular cadence", {chat_row("-15.99", "2026-03-01", "STREAM", "Entertainment"),
                                chat_row("-15.99", "2026-02-20", "STREAM", "Entertainment"),
                                chat_row("-15.99", "2025-12-01", "STREAM", "Entertainment")}, nullptr},
  };
  for (const Case& c : cases) {
    const std::string answer = handle_subscriptions(c.txs, clock);
    if (c.row) {
      EXPECT_TRUE(has(answer, c.row)) << c.name << "\n" << answer;
    } else {
      EXPECT_EQ(answer, "No recurring subscriptions detected in your transaction history.") << c.name;
    }
  }
}

TEST_F(ChatReportEdges, RecurringBills) {
  // Bills 100 to 124 cost $1.00 to $25.00, each charged in two months. The dearest 20 are listed,
  // so BILL 104 at $5.00 is the first to drop out. The monthly total covers just the listed ones,
  // $310.00, where all 25 would come to $325.00.
  Transactions bills;
  for (int i = 0; i < 25; ++i) {
    const std::string name = "BILL " + std::to_string(100 + i);
    const std::string amount = "-" + std::to_string(i + 1);
    bills.push_back(chat_row(amount.c_str(), "2026-03-01", name.c_str()));
    bills.push_back(chat_row(amount.c_str(), "2026-02-01", name.c_str()));
  }
  const std::string listed = handle_recurring_bills(bills);
  EXPECT_TRUE(has(listed, "| BILL 124 | $25.00 | 2026-03-01 |\n"));
  EXPECT_FALSE(has(listed, "| BILL 104 |"));
  EXPECT_TRUE(listed.ends_with("**Estimated monthly total:** $310.00"));  // 6 + ... + 25
  // Two charges are enough for a bill. The amount is their average, and the date is the latest one
  // even though that row comes second in the list.
  EXPECT_TRUE(has(handle_recurring_bills({chat_row("-20", "2026-03-01", "GYM"), chat_row("-40", "2026-03-08", "GYM")}),
                  "| GYM | $30.00 | 2026-03-08 |\n"));
  EXPECT_EQ(handle_recurring_bills({chat_row("20", "2026-03-01"), chat_row("20", "2026-03-08")}),
            "No recurring bills detected in your transaction history.");
}

TEST_F(ChatReportEdges, IncomeCashFlowAndAccounts) {
  const ReportClock clock = clock_at(2026, 3, 10);
  EXPECT_EQ(account_tail("abcdefghijklmnopqrst"), "mnopqrst");
  EXPECT_EQ(account_tail("abcde"), "abcde");
  // The last eight bytes would begin with the second byte of a two-byte character, so that byte is
  // dropped and seven letters remain. The literal is split because a hex escape takes in every hex
  // digit after it, and a to f would be read as part of it.
  EXPECT_EQ(account_tail("xx\xc3\xa9" "abcdefg"), "abcdefg");  // never half a character

  // The rate is net flow over income: -1500 / 3000 = -50.0%.
  EXPECT_TRUE(has(handle_cash_flow({chat_row("3000", "2026-03-01"), chat_row("-4500", "2026-03-02")}, clock),
                  "- **Net flow:** -$1500.00\n- **Savings rate:** -50.0%\n"));
  // The true figure would be -199900%, so the rate is held at a floor of -999.0%.
  EXPECT_TRUE(has(handle_cash_flow({chat_row("10", "2026-03-01"), chat_row("-20000", "2026-03-02")}, clock),
                  "- **Savings rate:** -999.0%\n"));
  // Without income there is nothing to divide by, and the savings rate line is left out.
  EXPECT_TRUE(handle_cash_flow({chat_row("-20", "2026-03-02")}, clock).ends_with("- **Net flow:** -$20.00\n"));
  EXPECT_EQ(handle_cash_flow({}, clock),
            "**Cash Flow** (This Month)\n\n- **Income:** +$0.00\n- **Expenses:** -$0.00\n- **Net flow:** +$0.00\n");

  // Twenty deposits are listed, but the sum and the count in the last line include all 25.
  Transactions deposits;
  for (int i = 0; i < 25; ++i) deposits.push_back(chat_row("2", "2026-03-02", "PAY"));
  const std::string income = handle_income_summary(deposits, clock);
  EXPECT_FALSE(has(income, "| 21 |"));
  EXPECT_TRUE(income.ends_with("**Total income:** $50.00 (25 deposits)"));

  // The overview takes no clock and covers the whole list, so the February charge counts. The zero
  // row adds to neither column, yet it raises the count to 2 and supplies the latest date. The
  // hyphen in the shortened account name is escaped like other outside text.
  const std::string overview = handle_account_overview(
      {chat_row("100", "2026-03-02", "IN", "", "credits-only-account"), chat_row("0", "2026-03-01", "ZERO", "", "abc"),
       chat_row("-5", "2026-02-01", "OUT", "", "abc")});
  EXPECT_TRUE(has(overview, "| ...abc | $0.00 | $5.00 | 2 | 2026-03-01 |\n| ...\\-account | $100.00 | $0.00 | 1 | 2026-03-02 |\n"));
  EXPECT_TRUE(overview.ends_with("**Totals:** Income $100.00 \u00b7 Expenses $5.00 \u00b7 Net $95.00"));
  EXPECT_EQ(handle_account_overview({}), "No account data available.");
}

TEST_F(ChatReportEdges, RefundsAndDuplicates) {
  const ReportClock clock = clock_at(2026, 3, 31);  // 90 days before is 2025-12-31
  // A credit counts as a refund unless it looks like income, so EDGE qualifies without the word
  // refund. The payroll row is ruled out by its description, SHOP REFUND by its category. The 90th
  // day back is still included and the 91st is not, which leaves 11 + 13 = $24.00.
  const std::string refunds = handle_refunds(
      {chat_row("10", "2026-03-01", "PAYROLL ACME CORP"), chat_row("11", "2026-03-01", "Store refund"),
       chat_row("12", "2026-03-01", "SHOP REFUND", "Income"), chat_row("13", "2025-12-31", "EDGE"),
       chat_row("14", "2025-12-30", "TOO OLD")},
      clock);
  EXPECT_TRUE(has(refunds, "| 1 | 2026-03-01 | Store refund | +$11.00 | Shopping |\n| 2 | 2025-12-31 | EDGE |"));
  EXPECT_TRUE(refunds.ends_with("**Total refunded:** $24.00 (2 credits)"));
  Transactions many;
  for (int i = 0; i < 23; ++i) many.push_back(chat_row("1", "2026-03-01", "BACK"));
  EXPECT_TRUE(has(handle_refunds(many, clock), "| | | ... +3 more | | |\n\n**Total refunded:** $23.00 (23 credits)"));

  // Charges three days apart still pair up, with the newer date first; the next check shows that
  // four days is too far.
  EXPECT_TRUE(has(handle_duplicate_charges({chat_row("-9.99", "2026-03-04"), chat_row("-9.99", "2026-03-01")}),
                  "| 1 | 2026-03-04 | 2026-03-01 | SHOP | $9.99 |\n"));
  EXPECT_EQ(handle_duplicate_charges({chat_row("-9.99", "2026-03-05"), chat_row("-9.99", "2026-03-01")}),
            "No potential duplicate charges detected.");
  // Amounts must agree to the cent.
  EXPECT_EQ(handle_duplicate_charges({chat_row("-9.99", "2026-03-01"), chat_row("-9.98", "2026-03-01")}),
            "No potential duplicate charges detected.");
  // Every pair is counted, not every extra charge: three equal charges make 3 pairs.
  EXPECT_TRUE(handle_duplicate_charges({chat_row("-4.50", "2026-03-01"), chat_row("-4.50", "2026-03-01"),
                                        chat_row("-4.50", "2026-03-01")})
                  .starts_with("**Potential Duplicate Charges** (3 found)"));
  Transactions day;
  // Seven equal charges make 7 x 6 / 2 pairs. The heading gives the full count while the table
  // stops at 15.
  for (int i = 0; i < 7; ++i) day.push_back(chat_row("-1", "2026-03-01"));  // 21 pairs
  EXPECT_TRUE(has(handle_duplicate_charges(day), "(21 found)"));
  EXPECT_TRUE(has(handle_duplicate_charges(day), "| | | | ... +6 more | |\n"));
}

TEST_F(ChatReportEdges, OutsideTextCannotBecomeMarkup) {
  const ReportClock clock = clock_at(2026, 3, 10);
  // Punctuation that Markdown could read gets a backslash, written as two in these literals. The
  // bar must be escaped or it would end the table cell, and the line break becomes a space because
  // a new line would end the row.
  const std::string answer = handle_today_spending(
      {chat_row("-1", "2026-03-10", "![x](http://evil.example/p.png) <b>hi</b> | www.evil.example\nrow", "_cat_")}, clock);
  EXPECT_TRUE(has(answer, "| 1 | \\!\\[x\\]\\(http\\:\\/\\/evil\\.example\\/p\\.png\\) \\<b\\>hi\\<\\/b\\> \\| "
                          "www\\.evil\\.example row | -$1.00 | \\_cat\\_ |\n"));
  // The search text is escaped as well when it is quoted back in the answer for no results.
  EXPECT_EQ(handle_merchant_search({}, clock, "*bold*", std::nullopt), "No transactions found for \"\\*bold\\*\".");
}

}  // namespace
}  // namespace wexo::teller::chat
