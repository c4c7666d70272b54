// Merchants that take many small amounts several times a month: a drip of
// money that adds up over a year.
//
// Pure and thread-safe; never fails.
#pragma once

#include <span>
#include <vector>

#include "common/json.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::analytics {

// {"drip_charges": [{"annual_total", "avg_amount", "frequency_per_month"
// ("{:.1}"), "merchant", "monthly_total", "occurrences"}], "summary":
// {"total_annual", "total_monthly"}}, money as fmt_money texts, largest
// shown yearly total first (stable); the summary adds the shown totals.
//
// The charges are the posted spending (spending_amount) of at most 50 with a
// date and a merchant key, whose "tx_type" is absent, empty, "pos",
// "card_payment" or "digital_payment". A merchant is a drip with 5 or more
// charges averaging at most 30 over a span of at least 30 days (first to
// last date, at least one day; months = days / 30) at 3 or more a month.
json detect_drip_spending(const std::vector<json>& transactions);

// The same over stored records (tx_record.h).
json detect_drip_spending_over_records(std::span<const finance::TxRecord> transactions);

}  // namespace wexo::teller::analytics
