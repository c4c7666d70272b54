// Money coming in and the accounts it moves through: this month's income,
// this month's cash flow, every account over the whole history, and this
// month's spending per account. Accounts are known by the account id of
// their transactions alone.
//
// Handlers are pure functions of the list and the clock; they never fail.
#pragma once

#include <string>
#include <string_view>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// The last eight bytes of `account_id` (all of it when shorter), never
// cutting a character: "abcdefghijkl" gives "efghijkl".
std::string_view account_tail(std::string_view account_id);

// This month's credits, at most twenty rows, and the total of all.
std::string handle_income_summary(const Transactions& txs, const ReportClock& clock);

// This month's income against expenses, the net flow and, with income, the
// savings rate (never below -999%).
std::string handle_cash_flow(const Transactions& txs, const ReportClock& clock);

// Per account over the whole list: income, expenses, count and last
// activity, by expenses, and the totals.
std::string handle_account_overview(const Transactions& txs);

// This month's debits per account, by spending, with each one's share.
std::string handle_spending_by_account(const Transactions& txs, const ReportClock& clock);

}  // namespace wexo::teller::chat
