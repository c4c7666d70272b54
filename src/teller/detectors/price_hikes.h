// Merchants that charge at a steady rhythm (weekly to annual) and whose
// latest charge is clearly above what they charged at first.
//
// Pure and thread-safe; never fails.
#pragma once

#include <span>
#include <vector>

#include "common/json.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::analytics {

// {"count", "price_hikes": [{"frequency", "increase_pct" ("{:.0}%"),
// "merchant", "new_amount", "old_amount"}]}, largest shown percentage first
// (stable).
//
// The charges are the posted spending (spending_amount) with a date and a
// merchant key (normalize_merchant), of any "tx_type" but "fee", "atm",
// "deposit", "interest", "transfer" and "service_charge". A merchant with 3
// or more charges, sorted by date text, has a rhythm when the mean of the
// gaps of at least one day between neighbouring charges, truncated to whole
// days, lies in a band (5-9 weekly, 12-18 biweekly, 25-45 monthly, 80-100
// quarterly, 170-200 semiannual, 350-380 annual). It is a hike when its last
// charge exceeds the mean of its first three by at least 1 and at least 5%.
json detect_price_hikes(const std::vector<json>& transactions);

// The same over stored records (tx_record.h).
json detect_price_hikes_over_records(std::span<const finance::TxRecord> transactions);

}  // namespace wexo::teller::analytics
