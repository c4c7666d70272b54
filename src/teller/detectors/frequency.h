// The frequency labels of repeating charges and deposits ("weekly",
// "biweekly", "monthly", "quarterly", "semiannual", "annual"): the band of
// mean gaps that names each, its next date, how long a charge of it counts
// as still running, and its yearly cost (by annual_multiplier, money.h).
//
// All functions are pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wexo::teller::analytics {

struct Frequency {
  std::string_view label;
  std::int64_t min_gap_days;  // the band of mean gaps, inclusive
  std::int64_t max_gap_days;
  std::int64_t active_window;  // days after the last charge that it still counts as running
};

// The frequency whose band holds `mean_gap_days` (a mean already truncated
// to whole days), or none: 10, 11, 19 to 24 or 46 to 79 days name nothing.
std::optional<Frequency> frequency_for_gap(std::int64_t mean_gap_days);

// The date after `date` ("YYYY-MM-DD") on which a charge of `frequency` is
// next expected: 7, 14, 91 or 183 days on for "weekly", "biweekly",
// "quarterly" and "semiannual"; the same day of the next month for
// "monthly" and of the next year for "annual", clamped to the last day of
// a shorter month (31 January gives the end of February, 29 February 2024
// gives 28 February 2025). Any other label is taken as "monthly", the same
// default as annual_cost's. The empty text when `date` does not read as a
// date or the next one lies beyond 9999-12-31.
std::string next_occurrence(std::string_view date, std::string_view frequency);

// `amount` times annual_multiplier(frequency): 52, 26, 12, 4, 2 or 1 for
// the six labels (matched exactly) and 12 for any other text.
double annual_cost(std::string_view frequency, double amount);

}  // namespace wexo::teller::analytics
