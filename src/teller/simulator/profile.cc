/*
 * Learns a spending profile from the last 180 days of history. daily_spending first reduces the
 * transactions to one total per calendar day, with zeros for the quiet days between the first and
 * last spending day. profile_of then caps the outlier days and derives the daily base, spread,
 * trend, weekday factors and month factors from that one series. The capping comes first, so a
 * single huge purchase does not distort the figures after it.
 */
#include "teller/simulator/profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "common/calendar.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::simulator {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// Compared as exact text; a category not listed here, the empty one included, counts as everyday
// spending.
constexpr std::array<std::string_view, 5> kNotDiscretionary = {"Income", "Transfers & Fees", "Investments",
                                                               "Loan & Debt", "Tax"};

bool is_discretionary(std::string_view category) {
  return std::find(kNotDiscretionary.begin(), kNotDiscretionary.end(), category) == kNotDiscretionary.end();
}

// Consecutive days without gaps, so an index is also the distance in days from the first.
struct DailySeries {
  sys_days first;
  std::vector<double> values;  // one per day from `first` on
};

// The spending per day from the first to the last spending day, or an empty
// series when nothing qualifies; of transaction values or stored records.
template <class Tx>
DailySeries daily_spending(std::span<const Tx> transactions, sys_days cutoff) {
  std::unordered_map<int, double> totals;  // day number -> spending
  int first = 0;
  int last = 0;
  for (const Tx& tx : transactions) {
    if (finance::tx_text_or_empty(tx, "status") == "pending") continue;
    const auto date_text = finance::tx_text(tx, "date");
    const auto date = date_text ? parse_ymd_date(*date_text) : std::nullopt;
    if (!date || sys_days(*date) < cutoff) continue;
    if (!is_discretionary(finance::tx_text_or_empty(tx, "category"))) continue;
    // Transactions that do not read as spending are left out, and do not stretch the range of days
    // either.
    const std::optional<double> spend = finance::spending_amount(tx);
    if (!spend) continue;
    const int day = sys_days(*date).time_since_epoch().count();
    // The emptiness tests must come before the total is added: they tell the first qualifying day
    // from the initial 0 of both bounds.
    if (totals.empty() || day < first) first = day;
    if (totals.empty() || day > last) last = day;
    totals[day] += *spend;
  }
  DailySeries series{sys_days(days(first)), {}};
  if (totals.empty()) return series;
  series.values.assign(static_cast<std::size_t>(last - first) + 1, 0.0);
  for (const auto& [day, total] : totals) series.values[static_cast<std::size_t>(day - first)] = total;
  return series;
}

// Days above the fence take the median; a fence of 0 or less caps nothing.
void cap_outliers(std::vector<double>& values) {
  // Needs at least one value. For 0, 0, 10, 10, 20, 20, 30, 500 the quartiles are 10 and 30 and
  // the median 20, so the fence is 80 and the 500 becomes 20.
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  const double q1 = sorted[n / 4];
  const double q3 = sorted[3 * n / 4];
  const double median = sorted[n / 2];
  const double fence = q3 + 2.5 * (q3 - q1);
  // When most days are zero both quartiles are 0, and without this return every spending day would
  // be replaced by a median of 0.
  if (fence <= 0) return;
  for (double& value : values) {
    if (value > fence) value = median;
  }
}

// A running mean; an empty window gives 0 instead of dividing by zero.
struct Window {
  double sum = 0;
  std::size_t count = 0;
  double mean() const { return sum / static_cast<double>(count == 0 ? 1 : count); }
};

// The profile of the daily spending `series` as seen on `today`; the
// series' outlier days are capped in place.
SpendingProfile profile_of(DailySeries& series, std::chrono::year_month_day today) {
  const sys_days now(today);
  SpendingProfile profile;
  if (series.values.empty()) return profile;

  // The days between the first and last entry, at least 1 so that a single-day series can be
  // divided.
  const double span = static_cast<double>(std::max<std::size_t>(series.values.size() - 1, 1));
  cap_outliers(series.values);

  const sys_days recent_from = now - days(30);
  const sys_days earlier_from = now - days(60);
  double total = 0;
  Window recent;
  Window earlier;
  for (std::size_t i = 0; i < series.values.size(); ++i) {
    const sys_days day = series.first + days(static_cast<int>(i));
    const double value = series.values[i];
    total += value;
    // The recent window starts 30 days before today, and the earlier one covers the 30 days before
    // that. Older days count only in the total.
    if (day >= recent_from) {
      recent.sum += value;
      ++recent.count;
    } else if (day >= earlier_from) {
      earlier.sum += value;
      ++earlier.count;
    }
  }
  profile.recent_daily_mean = recent.mean();
  const double average = total / span;
  // With at least 14 recent days the recent mean dominates: an average of 40 and a recent mean of
  // 60 give 12 + 42 = 54. With fewer, the long average stands alone.
  profile.base_daily = recent.count < 14 ? average : 0.3 * average + 0.7 * profile.recent_daily_mean;

  double squares = 0;
  // The spread is measured around the base that forecasts use, not around the plain average.
  for (double value : series.values) squares += (value - profile.base_daily) * (value - profile.base_daily);
  profile.std_dev = std::sqrt(squares / span);

  if (earlier.count >= 14 && recent.count >= 14) {
    // The two windows lie 30 days apart, so means of 60 and 45 give a rise of 0.5 per day.
    profile.trend_per_day = (profile.recent_daily_mean - earlier.mean()) / 30;
  }

  std::array<Window, 7> weekdays{};
  std::array<Window, 12> months{};
  for (std::size_t i = 0; i < series.values.size(); ++i) {
    const sys_days day = series.first + days(static_cast<int>(i));
    const unsigned weekday = std::chrono::weekday(day).iso_encoding() - 1;  // Monday 0
    const unsigned month = static_cast<unsigned>(std::chrono::year_month_day(day).month()) - 1;
    weekdays[weekday].sum += series.values[i];
    ++weekdays[weekday].count;
    months[month].sum += series.values[i];
    ++months[month].count;
  }
  // Factors are ratios to the base, so they need a positive one. A weekday mean of 81 over a base
  // of 54 gives 1.5; weekdays without data keep their default.
  if (profile.base_daily > 0) {
    for (std::size_t d = 0; d < weekdays.size(); ++d) {
      if (weekdays[d].count > 0) profile.weekday_factors[d] = weekdays[d].mean() / profile.base_daily;
    }
    const auto months_with_days =
        std::count_if(months.begin(), months.end(), [](const Window& w) { return w.count > 0; });
    // With fewer than three calendar months seen, all month factors keep their defaults.
    if (months_with_days >= 3) {
      for (std::size_t m = 0; m < months.size(); ++m) {
        if (months[m].count > 0) profile.month_factors[m] = months[m].mean() / profile.base_daily;
      }
    }
  }
  return profile;
}

}  // namespace

// The element type is spelled out because a vector does not deduce as a span; the other overload
// already receives one.
SpendingProfile build_spending_profile(const std::vector<json>& transactions, std::chrono::year_month_day today) {
  DailySeries series = daily_spending<json>(transactions, sys_days(today) - days(180));
  return profile_of(series, today);
}

SpendingProfile build_spending_profile(std::span<const finance::TxRecord> transactions,
                                       std::chrono::year_month_day today) {
  DailySeries series = daily_spending(transactions, sys_days(today) - days(180));
  return profile_of(series, today);
}

}  // namespace wexo::teller::simulator
