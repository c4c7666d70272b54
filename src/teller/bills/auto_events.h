// Bill events generated from recurring charges: for every recurring-expense
// input (recurring_inputs.h) an "upcoming" event of source
// "recurring_detect" on each expected charge date from today to 60 days
// ahead, under the id "recurring_detect:<merchant key>:<YYYY-MM-DD>", so that
// a later run expecting the same charge on the same day addresses the same
// event. Events that are no longer both "recurring_detect" and "upcoming"
// (paid, skipped or edited by the user) are left alone; nothing is deleted
// here except exact duplicates (the store's dedup_bill_events).
//
// No state of its own; each store call holds the store's lock for its own
// duration only, so two runs at once write the same events twice. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>

#include "common/json.h"
#include "common/result.h"
#include "teller/bills/recurring_inputs.h"

namespace wexo::teller::bills_calendar {

inline constexpr int kAutoHorizonDays = 60;

// Writes the events of `recurring_data` (a JSON array of {"merchant_key",
// "title", "expected_amount", "last_date", "frequency_days", "confidence"})
// due from `today` to `today` + 60 days, both included, and answers {"ok":
// true, "generated_count", "horizon_days": 60}. An element that is not an
// object, has no valid "last_date" or a "frequency_days" outside 1..3660 is
// skipped; a failed write is logged and not counted. Fails with
// "recurring_data must be an array".
Result<json> generate_from_recurring(const json& recurring_data, std::chrono::year_month_day today);

// The same with today's local date.
Result<json> generate_from_recurring(const json& recurring_data);

// Regenerates the automatic events from the stored transactions (the
// recurring-expense inputs as of `today`), then removes exact duplicate
// events, and gives the number of events written. Fails with "recurring
// generation failed: " and the generator's error (the dedup not run then).
Result<std::size_t> refresh_auto_bill_events_from_seed(std::chrono::year_month_day today);

// The same with today's local date.
Result<std::size_t> refresh_auto_bill_events_from_seed();

// refresh_auto_bill_events_from_seed with the transactions that `each`
// hands over in place of the stored ones: for a caller that holds the
// store's rows as they now stand, so that they are not read again.
Result<std::size_t> refresh_auto_bill_events(const EachBillSource& each);

}  // namespace wexo::teller::bills_calendar
