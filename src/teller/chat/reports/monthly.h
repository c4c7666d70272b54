// Summaries of one calendar month: this or last month's totals with the top
// categories, the daily spending average of this month, and this month's
// weekday against weekend spending.
//
// Handlers are pure functions of the list and the clock; they never fail,
// and a month without transactions still gets its figures (zeros).
#pragma once

#include <string>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// Spent, income, net, the daily average over today's day of the month, the
// count, and up to ten categories by spending.
std::string handle_this_month_spending(const Transactions& txs, const ReportClock& clock);

// The same for last month, the daily average over its number of days.
std::string handle_last_month_spending(const Transactions& txs, const ReportClock& clock);

// This month's debits per day: the average over today's day of the month,
// the highest and lowest days, and the latest seven days with spending.
std::string handle_daily_average(const Transactions& txs, const ReportClock& clock);

// This month's debits on weekdays against weekends, each side's average
// taken over its dates with spending. When only one side had spending, the
// closing sentence says that all of it fell on that side (a percentage
// against nothing has no value).
std::string handle_weekday_vs_weekend(const Transactions& txs, const ReportClock& clock);

}  // namespace wexo::teller::chat
