// Category reports: one month's spending split by category, the debits of
// one category in a month, and one category this month against last.
//
// Handlers are pure functions of the list and the clock; they never fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// Whether a transaction's category answers to a wanted category: never for
// an empty transaction category; otherwise, both in Unicode lower case, when
// they are equal, the wanted text is empty, or either contains the other.
bool category_matches(std::string_view transaction_category, std::string_view wanted);

// The month's debits by category (last month when `last_month`), the six
// non-spending categories left out, at most fifteen rows; the total covers
// every counted category.
std::string handle_category_breakdown(const Transactions& txs, const ReportClock& clock, bool last_month);

// The debits of the month (last month when `period`, trimmed and lowered,
// is "last_month" or "last month"; this month otherwise) whose category
// matches `category`: at most 25 rows and the total of all.
std::string handle_category_spending(const Transactions& txs, const ReportClock& clock, std::string_view category,
                                     const std::optional<std::string>& period);

// The matching debits' totals of this month and last month with the change,
// and up to twenty of this month's debits.
std::string handle_category_comparison(const Transactions& txs, const ReportClock& clock, std::string_view category);

}  // namespace wexo::teller::chat
