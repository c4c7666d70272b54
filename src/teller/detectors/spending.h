// Spending, income and their difference over an optional date range, with
// the spending broken down by category.
//
// Pure and thread-safe; never fails.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::analytics {

// The spending summary of the posted transactions dated from `start` to
// `end` (both inclusive, compared as text; a missing bound is open):
// {"total_spending", "total_income", "net" (income minus spending), all
// fmt_money texts; "date_range": {"from", "to"}, the earliest and latest
// non-empty date text ("" when none); "spending_by_category": [{"category",
// "amount", "percentage" ("{:.1}%" of the total spending),
// "transaction_count"}], largest amount to the cent first (stable)}.
//
// Spending is the spending amount of a transaction whose "category" (absent:
// "Uncategorized") is none of "Tax", "Income", "Investments", "Loan & Debt",
// "Uncategorized" and "Transfers & Fees"; income is the income amount (no
// overrides) of a transaction whose category is not "Transfers & Fees".
json analyze_spending(const std::vector<json>& transactions, std::optional<std::string_view> start = std::nullopt,
                      std::optional<std::string_view> end = std::nullopt);

// The same without bounds over stored records (tx_record.h).
json analyze_spending_over_records(std::span<const finance::TxRecord> transactions);

}  // namespace wexo::teller::analytics
