// The recurring-expense inputs of the bill generator: one record per merchant
// whose bill-like charges of the last 400 days come back at a steady rhythm
// with a steady amount and have not stopped:
//   {"merchant_key", "title", "expected_amount" (mean of the last charges,
//    above 0), "last_date" ("YYYY-MM-DD"), "frequency_days" (1 or more),
//    "confidence" (above 0, at most 1)}.
//
// A charge looks like a bill by its category, by a keyword of its bank
// description, or by its merchant profile's recurring product; its category
// is its classification's, as the stored rows are read with it. Reads the
// store and merchant intelligence, writes nothing, keeps no state and never
// fails; thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/detectors/recurring.h"

namespace wexo::teller::bills_calendar {

// The median gap in whole days between neighbouring `dates` (ascending),
// leaving out gaps below one day; with an even count the upper middle one.
// Nothing for fewer than two dates or when no gap is left.
std::optional<std::int64_t> derive_frequency_days(const std::vector<std::chrono::year_month_day>& dates);

// One transaction as the inputs read it; the texts are views.
struct BillSource {
  std::string_view account_id;
  std::string_view amount;
  std::string_view date;
  std::string_view description;
  std::string_view tx_type;
  std::string_view status;
  std::string_view category;  // its classification's, "Uncategorized" for none or an empty one
  bool excluded = false;
  bool imported = false;  // of source "import"
};

// Hands every transaction to the function it is given, one at a time, in
// the order cache::ensure_cached_transactions lists them (the order decides
// which of a merchant's charges names its bill). What it hands over lives
// until it returns itself.
using EachBillSource = std::function<void(const std::function<void(const BillSource&)>&)>;

// The inputs of the transactions that `each` hands over as of `today`, with
// profiles from `lookup` (called at most once per merchant key), in no
// particular order.
std::vector<json> recurring_expense_inputs(const EachBillSource& each, std::chrono::year_month_day today,
                                           const analytics::ProfileLookup& lookup);

// Hands over every stored transaction (cache::ensure_cached_transactions);
// a store failure reads as none.
void each_stored_bill_source(const std::function<void(const BillSource&)>& take);

// recurring_expense_inputs of the stored transactions.
std::vector<json> build_seed_recurring_expense_inputs(std::chrono::year_month_day today,
                                                      const analytics::ProfileLookup& lookup);

// The same with merchant intelligence's profiles.
std::vector<json> build_seed_recurring_expense_inputs(std::chrono::year_month_day today);

}  // namespace wexo::teller::bills_calendar
