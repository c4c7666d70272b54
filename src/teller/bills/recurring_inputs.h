// The recurring-expense inputs of the bill generator: one record per merchant
// whose bill-like charges of the last 400 days come back at a steady rhythm
// with a steady amount and have not stopped:
//   {"merchant_key", "title", "expected_amount" (mean of the last charges,
//    above 0), "last_date" ("YYYY-MM-DD"), "frequency_days" (1 or more),
//    "confidence" (above 0, at most 1)}.
//
// A charge looks like a bill by its category, by a keyword of its bank
// description, or by its merchant profile's recurring product; its category
// is its classification's, as the stored rows are read with it. Reads the
// store and merchant intelligence, writes nothing, keeps no state and never
// fails; thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/json.h"
#include "teller/detectors/recurring.h"

namespace wexo::teller::bills_calendar {

// The median gap in whole days between neighbouring `dates` (ascending),
// leaving out gaps below one day; with an even count the upper middle one.
// Nothing for fewer than two dates or when no gap is left.
std::optional<std::int64_t> derive_frequency_days(const std::vector<std::chrono::year_month_day>& dates);

// The inputs of the stored transactions as of `today`, with profiles from
// `lookup` (called at most once per merchant key), in no particular order.
std::vector<json> build_seed_recurring_expense_inputs(std::chrono::year_month_day today,
                                                      const analytics::ProfileLookup& lookup);

// The same with merchant intelligence's profiles.
std::vector<json> build_seed_recurring_expense_inputs(std::chrono::year_month_day today);

}  // namespace wexo::teller::bills_calendar
