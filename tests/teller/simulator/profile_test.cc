// The spending profile over hand-sized histories with a fixed today.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/calendar.h"
#include "simulator_values.h"
#include "teller/simulator/profile.h"

namespace wexo::teller::simulator {
namespace {

using testing::kSimToday;
using testing::tx_value;

// True when the profile has no effect on a forecast: the factors multiply, so 1.0 is neutral, and
// the amounts add, so 0 is. Exact comparison fits because these are untouched defaults, not
// computed results.
bool is_empty_profile(const SpendingProfile& p) {
  for (double f : p.weekday_factors) {
    if (f != 1.0) return false;
  }
  for (double f : p.month_factors) {
    if (f != 1.0) return false;
  }
  return p.base_daily == 0 && p.std_dev == 0 && p.trend_per_day == 0 && p.recent_daily_mean == 0;
}

struct EmptyCase {
  const char* name;
  std::vector<json> txs;
};

// In each row but the empty one, a single rule keeps the money out, so dropping that rule would
// give a non-zero `base_daily`. The old row is close to its limit: 15 December 2024 is 181 days
// before the fixed today, one more than the 180 allowed.
TEST(SimulatorProfile, HistoriesWithoutEverydaySpendingGiveTheEmptyProfile) {
  const EmptyCase cases[] = {
      {"no transactions", {}},
      {"only excluded categories",
       {tx_value({.date = "2025-06-01", .amount = "-40.00", .category = "Income"}),
        tx_value({.date = "2025-06-02", .amount = "-40.00", .category = "Transfers & Fees"}),
        tx_value({.date = "2025-06-03", .amount = "-40.00", .category = "Investments"}),
        tx_value({.date = "2025-06-04", .amount = "-40.00", .category = "Loan & Debt"}),
        tx_value({.date = "2025-06-05", .amount = "-40.00", .category = "Tax"})}},
      {"only pending", {tx_value({.date = "2025-06-01", .amount = "-40.00", .status = "pending"})}},
      {"only older than 180 days", {tx_value({.date = "2024-12-15", .amount = "-40.00"})}},
      {"only money in", {tx_value({.date = "2025-06-01", .amount = "40.00"})}},
      {"an unreadable date", {tx_value({.date = "06/01/2025", .amount = "-40.00"})}},
  };
  for (const EmptyCase& c : cases) EXPECT_TRUE(is_empty_profile(build_spending_profile(c.txs, kSimToday))) << c.name;
}

// The first and last day coincide, so their distance of 0 is raised to 1 to avoid dividing by
// zero. A single day shows neither spread nor pattern, so the deviation stays 0 and the factors
// neutral.
TEST(SimulatorProfile, OneDayOfSpending) {
  const auto p = build_spending_profile({tx_value({.date = "2025-06-10", .amount = "-40.00"})}, kSimToday);
  EXPECT_DOUBLE_EQ(p.base_daily, 40);  // r = 1 < 14: the total over a span of 1
  EXPECT_DOUBLE_EQ(p.std_dev, 0);
  for (double f : p.weekday_factors) EXPECT_DOUBLE_EQ(f, 1.0);
  for (double f : p.month_factors) EXPECT_DOUBLE_EQ(f, 1.0);
  EXPECT_DOUBLE_EQ(p.trend_per_day, 0);
}

// The span is the distance between the first and last day, not a count of days: 20 spent over a
// span of 1 gives 20 a day, not 10.
TEST(SimulatorProfile, TwoAdjacentDaysDivideByTheSpanNotTheDays) {
  const auto p = build_spending_profile({tx_value({.date = "2025-06-10", .amount = "-10.00"}),
                                         tx_value({.date = "2025-06-11", .amount = "-10.00"})},
                                        kSimToday);
  EXPECT_DOUBLE_EQ(p.base_daily, 20);
}

// On a credit account a positive amount is a charge, whereas the empty-profile rows treat a
// positive amount without that account type as money in. Excluded categories match by exact case,
// so "income" still counts here.
TEST(SimulatorProfile, ACreditCardChargeIsSpendingAndALowerCaseIncomeCategoryIsNotExcluded) {
  const auto p = build_spending_profile(
      {tx_value({.date = "2025-06-10", .amount = "25.00", .category = "income", .account_type = "credit"})},
      kSimToday);
  EXPECT_DOUBLE_EQ(p.base_daily, 25);
}

// Ten of the twelve days are zero, which puts both quartiles and the fence at 0. Applying such a
// fence would wipe out all spending, so it is ignored and 901 is divided by the span of 11.
TEST(SimulatorProfile, AZeroFenceCapsNothing) {
  // Twelve days, two with spending: q1 = q3 = 0, so the purchase stays whole.
  const auto p = build_spending_profile({tx_value({.date = "2025-06-01", .amount = "-1.00"}),
                                         tx_value({.date = "2025-06-12", .amount = "-900.00"})},
                                        kSimToday);
  EXPECT_DOUBLE_EQ(p.base_daily, 901.0 / 11);
}

// Both quartiles are 10, so their distance is 0 and the fence stays at 10. The dates end on 11
// May, more than 30 days before today, so no recent mean is blended into the result.
TEST(SimulatorProfile, AnOutlierIsCappedAtTheMedian) {
  // Ten days of 10 and one of 1000: the fence is 10, the large day becomes 10.
  std::vector<json> txs;
  for (int d = 1; d <= 10; ++d) {
    txs.push_back(tx_value({.date = "2025-05-" + std::string(d < 10 ? "0" : "") + std::to_string(d), .amount = "-10"}));
  }
  txs.push_back(tx_value({.date = "2025-05-11", .amount = "-1000"}));
  const auto p = build_spending_profile(txs, kSimToday);
  EXPECT_DOUBLE_EQ(p.base_daily, 110.0 / 10);  // 11 capped days of 10 over a span of 10
}

// Twenty recent days reach the minimum of 14, so the base is blended. The total of 200 over a span
// of 19 is about 10.53, and 0.3 x 10.53 + 0.7 x 10 is about 10.16. The trend stays 0 because the
// month before has nothing to compare with.
TEST(SimulatorProfile, RecentDaysWeighSeventyPercentAndATrendNeedsBothWindows) {
  // 20 days of 10 in the last 30 days (from 2025-05-26 on), nothing before.
  std::vector<json> txs;
  // Six days in May and fourteen in June make the twenty.
  for (int d = 26; d <= 31; ++d) txs.push_back(tx_value({.date = "2025-05-" + std::to_string(d), .amount = "-10"}));
  for (int d = 1; d <= 14; ++d) {
    txs.push_back(tx_value({.date = "2025-06-" + std::string(d < 10 ? "0" : "") + std::to_string(d), .amount = "-10"}));
  }
  const auto p = build_spending_profile(txs, kSimToday);
  EXPECT_DOUBLE_EQ(p.recent_daily_mean, 10);
  EXPECT_DOUBLE_EQ(p.base_daily, 0.3 * (200.0 / 19) + 0.7 * 10);
  EXPECT_DOUBLE_EQ(p.trend_per_day, 0);
}

// The daily means of the two windows are 20 and 5, and their difference is spread over 30 days: 15
// / 30 = 0.5 more per day.
TEST(SimulatorProfile, TrendComparesTheLastMonthWithTheOneBefore) {
  // Every day from 2025-04-15 to today: 5 a day until 2025-05-14, then 20 a day.
  std::vector<json> txs;
  // Sixty-one days, counted forward to today at `i` = 60. The change at `i` = 30 falls on 15 May,
  // where the recent window begins, so neither mean mixes the two rates.
  for (int i = 0; i <= 60; ++i) {
    const auto day = std::chrono::year_month_day(std::chrono::sys_days(kSimToday) - std::chrono::days(60 - i));
    const auto text = *format_date(day);
    txs.push_back(tx_value({.date = text, .amount = i < 30 ? "-5" : "-20"}));
  }
  const auto p = build_spending_profile(txs, kSimToday);
  EXPECT_DOUBLE_EQ(p.recent_daily_mean, 20);
  EXPECT_DOUBLE_EQ(p.trend_per_day, (20.0 - 5.0) / 30);
  // April, May and June have days, so their month factors move.
  EXPECT_NE(p.month_factors[5], 1.0);
  // A month without data keeps the neutral factor 1.0, so a forecast reaching into it is not
  // scaled to zero.
  EXPECT_DOUBLE_EQ(p.month_factors[0], 1.0);  // January has no day
}

}  // namespace
}  // namespace wexo::teller::simulator
