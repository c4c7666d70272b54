// Reports that compare months: this month against last month (figures and
// categories), and the spending of three recent months with the change from
// one to the next.
//
// Handlers are pure functions of the list and the clock; they never fail.
#pragma once

#include <string>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// The change of `current` against `previous` as "↑ 20.0", "↓ 100.0" or
// "→ 0.0" (the percentage with `decimals` decimals): up 100 from nothing to
// something, flat within half a percent either way.
std::string change_marker(double current, double previous, int decimals = 1);

// Spending, income and counts of this month beside last month's, then up to
// ten spending categories (the non-spending ones left out) by their
// combined totals.
std::string handle_month_comparison(const Transactions& txs, const ReportClock& clock);

// The debits of the months of the moments 0, 30 and 60 days before now,
// oldest first, each with its change from the row before ("→ 0%" on the
// first row and after a month without spending).
std::string handle_spending_trend(const Transactions& txs, const ReportClock& clock);

}  // namespace wexo::teller::chat
