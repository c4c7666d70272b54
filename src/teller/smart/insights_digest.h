// The insights digest: the fixed-layout text of about seventy lines from
// which the language model writes its money-saving insights. The model
// never sees raw transactions, only these figures and lists: balances and
// debt, this and last month's cash flow, income events, spending by
// category against the three-month average (one-time outliers taken out),
// confirmed recurring charges and large bills, outliers, top merchants,
// small-ticket habits, dining by kind, insurance, loans, high retail spend,
// medical, pet and charity spending.
//
// Amounts are read from the stored decimal text by sign alone (below zero a
// debit, above zero a credit); merchants are lower-cased descriptions;
// money is written with two decimals. Lists that come from map iteration
// follow the order in which their first transaction was seen, so the digest
// is the same text for the same data and clock. Never fails; writes nothing.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/json.h"
#include "teller/finance/categories.h"
#include "teller/types.h"

namespace wexo::teller::smart {

// The digest of `transactions` (as ensure_cached_transactions gives them,
// their "category" the stored classification's) with the classifications
// `intelligence` and the cached bank accounts `accounts`, as of `now` in
// local time. Pure; the result is valid UTF-8 (ill-formed bytes of a
// description become U+FFFD).
std::string build_insights_digest(const std::vector<CachedTransaction>& transactions,
                                  const finance::IntelligenceMap& intelligence, const std::vector<json>& accounts,
                                  std::chrono::system_clock::time_point now);

// The same, loading the classifications and the cached accounts from the
// store (either failing counts as none). Thread-safe.
std::string build_insights_digest(const std::vector<CachedTransaction>& transactions,
                                  std::chrono::system_clock::time_point now);

}  // namespace wexo::teller::smart
