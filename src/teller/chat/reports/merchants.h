// Reports that find and rank single transactions or merchants: one
// merchant's transactions, this month's top merchants, the largest
// purchases, this month's small charges, and a search by keyword and
// amount.
//
// Handlers are pure functions of the list and the clock; they never fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// The transactions whose description, counterparty or merchant override
// contains `merchant` (lower-cased), or, when none does, those that
// fuzzy_merchant_match finds; latest date first, at most 30 rows. `period`
// (trimmed, lowered) "this_month"/"this month" or "last_month"/"last month"
// restricts to that month; anything else means all dates.
std::string handle_merchant_search(const Transactions& txs, const ReportClock& clock, std::string_view merchant,
                                   const std::optional<std::string>& period);

// This month's debits grouped by merchant_key of the description, named
// after each group's latest description, at most fifteen by total.
std::string handle_top_merchants(const Transactions& txs, const ReportClock& clock);

// The ten largest debits of this month, or of all time when `all_time`.
std::string handle_largest_purchases(const Transactions& txs, const ReportClock& clock, bool all_time);

// This month's debits strictly below `threshold`, smallest first, at most 30
// rows and the total of all.
std::string handle_small_charges(const Transactions& txs, const ReportClock& clock, double threshold);

// Every transaction (any date, any sign) whose description, counterparty or
// category contains `keyword` (lower-cased) and whose absolute amount is at
// least `minimum`, in list order, at most 30 rows and the total of all.
std::string handle_search_transactions(const Transactions& txs, const std::optional<std::string>& keyword,
                                       std::optional<double> minimum);

}  // namespace wexo::teller::chat
