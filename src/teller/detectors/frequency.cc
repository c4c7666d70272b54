/*
 * Maps a mean gap between charges to a frequency label through a table of day bands, and steps a
 * date text forward by one period of a label. The labels are the link between the functions:
 * next_occurrence compares them as text, so a spelling in the table that step_days does not know
 * falls through to the monthly step.
 */
#include "teller/detectors/frequency.h"

#include <array>
#include <chrono>

#include "common/calendar.h"
#include "common/money.h"

namespace wexo::teller::analytics {
namespace {

// The bands do not overlap, so at most one row can match a gap and the order of the rows does not
// matter.
constexpr std::array<Frequency, 6> kFrequencies = {{
    {"weekly", 5, 9, 11},
    {"biweekly", 12, 18, 21},
    {"monthly", 25, 45, 45},
    {"quarterly", 80, 100, 137},
    {"semiannual", 170, 200, 275},
    {"annual", 350, 380, 548},
}};

// Fixed steps in days; 0 marks the calendar steps (a month, a year).
constexpr std::int64_t step_days(std::string_view label) {
  if (label == "weekly") return 7;
  if (label == "biweekly") return 14;
  if (label == "quarterly") return 91;
  if (label == "semiannual") return 183;
  return 0;
}

// `ym` and `day`, with the day pulled back to the month's last one.
std::chrono::year_month_day clamped(std::chrono::year_month ym, std::chrono::day day) {
  const std::chrono::day last =
      std::chrono::year_month_day_last(ym.year(), std::chrono::month_day_last(ym.month())).day();
  // 31 March stepped to April meets a last day of 30 and becomes 30 April.
  return {ym.year(), ym.month(), day < last ? day : last};
}

}  // namespace

std::optional<Frequency> frequency_for_gap(std::int64_t mean_gap_days) {
  for (const Frequency& f : kFrequencies) {
    if (mean_gap_days >= f.min_gap_days && mean_gap_days <= f.max_gap_days) return f;
  }
  return std::nullopt;
}

std::string next_occurrence(std::string_view date, std::string_view frequency) {
  const auto start = parse_date(date);
  if (!start) return "";
  if (const std::int64_t days = step_days(frequency); days > 0) return add_days(date, days).value_or("");
  const std::chrono::year_month ym{start->year(), start->month()};
  // The sum is taken on year and month alone, so December carries into January of the next year
  // and no impossible date arises before the clamp.
  const std::chrono::year_month next = frequency == "annual" ? ym + std::chrono::years(1) : ym + std::chrono::months(1);
  return format_date(clamped(next, start->day())).value_or("");
}

double annual_cost(std::string_view frequency, double amount) { return amount * annual_multiplier(frequency); }

}  // namespace wexo::teller::analytics
