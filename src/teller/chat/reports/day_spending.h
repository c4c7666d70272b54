// The spending of one day or of a short recent period: every transaction of
// the day or range, debits and credits alike, with the total spent.
//
// Handlers are pure functions of the list and the clock; they never fail.
#pragma once

#include <string>
#include <string_view>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// Today's transactions (the local date), or "No transactions found for today (DATE).".
std::string handle_today_spending(const Transactions& txs, const ReportClock& clock);

// The transactions of the local date 24 hours before now.
std::string handle_yesterday_spending(const Transactions& txs, const ReportClock& clock);

// The transactions of a range ending today: `period` "last_3_days",
// "this_week", "last_week" or "weekend" (matched exactly); any other text
// gives the last 7 days. The daily average divides by the range's length in
// days (end minus start), at least 1.
std::string handle_period_spending(const Transactions& txs, const ReportClock& clock, std::string_view period);

}  // namespace wexo::teller::chat
