// One summary per calendar month of a list of transactions: income,
// expenses, net, savings rate, spending by category and by subcategory, and
// spending by day of the week, with the sign rules (sign_rules.h) and the
// stored classifications applied.
//
// Pure and thread-safe.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/finance/categories.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::finance {

// An object keyed by month ("YYYY-MM", ascending). Each value holds
// "expenses", "income", "net" (rounded to cents), "savings_rate" (whole
// percent, null without positive income), "spending_by_category" and
// "spending_by_subcategory" (largest first), and "weekday_spending" (seven
// amounts, Monday first). Every rounding starts from the unrounded sums and
// rounds halves away from zero. A transaction without a date of at least 7
// bytes counts nowhere; an empty list gives an empty object. Never fails.
json compute_monthly_summaries(const std::vector<json>& transactions, const IntelligenceMap& intelligence);

// The same over stored records (tx_record.h) whose categories are those of
// their classifications (as the store's reader gives them): each record's
// subcategory is the one at its place in `subcategories`, empty for none.
// `subcategories` holds one text per record.
json compute_monthly_summaries_over_records(std::span<const TxRecord> transactions,
                                            std::span<const std::string_view> subcategories);

}  // namespace wexo::teller::finance
