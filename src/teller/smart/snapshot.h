// The classified snapshot: the money flows of one smart analysis sorted into
// income streams, recurring charges, subscriptions and one-time income and
// expenses, the spending by category of the current and the previous local
// calendar month, and five monthly totals. The financial plan reads it back
// and reuses it while its metadata still matches the data.
//
// Layout (a generic JSON object, keys sorted; amounts unrounded, a value
// that is not finite written as null):
//   "schema_version" 1, "generated_at" (UTC, RFC 3339 with "+00:00"),
//   "metadata" {"merchant_revision", "intelligence_revision",
//     "categorizer_version" "v2-sign-aware"},
//   "groups" {"income_streams", "recurring_charges", "subscriptions",
//     "one_time_income", "one_time_expense"},
//   "spending_categories" [{"category", "monthly_amount"}],
//   "totals" {"monthly_income_total", "monthly_recurring_total",
//     "monthly_subscription_total", "variable_spend_total",
//     "estimated_free_cash"}.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/finance/categories.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::smart {

// The categoriser version that the snapshot and the analysis cache key name.
inline constexpr std::string_view kCategorizerVersion = "v2-sign-aware";

// How many of the one-time income and expense rows the snapshot keeps, the
// newest: its reader takes its figures from the totals and the planner
// rows, so the rest of a long history would only make it large.
inline constexpr std::size_t kSnapshotOneTimeRows = 200;

// The snapshot of `transactions` (analytics transaction values) with the
// planner rows of the same run (the one-time rows: the newest
// kSnapshotOneTimeRows of each kind, newest first), as of `now` (month window in local time,
// "generated_at" in UTC). Reads the merchant store's revision and the
// store's classification fingerprint; never fails. Thread-safe.
json build_classified_snapshot_payload(const std::vector<json>& transactions, const json& merchant_map,
                                       const std::vector<json>& income_rows, const std::vector<json>& recurring_rows,
                                       const finance::IntelligenceMap& intelligence,
                                       std::chrono::system_clock::time_point now);

// The same over stored records (tx_record.h) whose categories are those of
// their classifications, each record's subcategory at its place in
// `subcategories` (one per record, empty for none), with
// `intelligence_revision` as the classification fingerprint: reads only the
// merchant store's revision.
json build_classified_snapshot_payload(std::span<const finance::TxRecord> transactions,
                                       std::span<const std::string_view> subcategories, const json& merchant_map,
                                       const std::vector<json>& income_rows, const std::vector<json>& recurring_rows,
                                       std::string_view intelligence_revision,
                                       std::chrono::system_clock::time_point now);

// The local calendar month of `now` and the one before it, as "YYYY-MM".
struct MonthKeys {
  std::string current;
  std::string previous;
};
MonthKeys month_keys(std::chrono::system_clock::time_point now);

}  // namespace wexo::teller::smart
