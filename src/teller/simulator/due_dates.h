// When a repeating charge or income falls due: the calendar rule that the
// forecast, the purchase decision and the what-if replay share.
//
// Pure and thread-safe.
#pragma once

#include <chrono>
#include <string_view>

namespace wexo::teller::simulator {

// Whether a charge of `frequency` last seen on `anchor` ("YYYY-MM-DD") falls
// on `day`. Never on or before the anchor, and never for an anchor that does
// not read. "weekly" and "biweekly": every 7 or 14 days; "annual": the same
// month and day (29 February only on a later 29 February); "monthly": the
// same day of the month, or the last day of a month too short for it;
// "quarterly" and "semiannual": the monthly rule in months 3 or 6 apart.
// Any other label (exact, lower case) is never due.
bool is_due(std::string_view anchor, std::string_view frequency, std::chrono::year_month_day day);

// is_due with the anchor already read.
bool is_due_from(std::chrono::year_month_day anchor, std::string_view frequency, std::chrono::year_month_day day);

// The number of days of `date`'s month (28 to 31).
unsigned days_in_month(std::chrono::year_month_day date);

// Whether `date` is the last day of its month.
bool is_last_day_of_month(std::chrono::year_month_day date);

// (year of b - year of a) * 12 + (month of b - month of a), days ignored.
int months_between(std::chrono::year_month_day a, std::chrono::year_month_day b);

}  // namespace wexo::teller::simulator
