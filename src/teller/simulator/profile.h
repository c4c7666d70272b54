// The spending profile: the everyday discretionary spending of the last 180
// days as a base amount per day, its deviation, weekday and month factors
// and a trend per day, from which the forecast shapes each day's spending.
//
// Pure and thread-safe; never fails.
#pragma once

#include <chrono>
#include <span>
#include <vector>

#include "common/json.h"
#include "teller/finance/tx_record.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator {

// The profile of `transactions` (simulator transaction values) as seen on
// `today`. Spending is the spending_amount of each non-pending transaction
// dated from 180 days before today on (later dates included) whose category
// is none of "Income", "Transfers & Fees", "Investments", "Loan & Debt" and
// "Tax". The days from the first to the last spending day form a series,
// outlier days (above q3 + 2.5 (q3 - q1), when that fence is positive) are
// capped at the median, and the base mixes the whole average (total over
// the span in days, at least 1) with the last 30 days' mean when at least
// 14 of those days lie in the series. No spending gives the empty profile:
// zeros and factors of 1.
SpendingProfile build_spending_profile(const std::vector<json>& transactions, std::chrono::year_month_day today);

// The same over stored records (tx_record.h).
SpendingProfile build_spending_profile(std::span<const finance::TxRecord> transactions,
                                       std::chrono::year_month_day today);

}  // namespace wexo::teller::simulator
