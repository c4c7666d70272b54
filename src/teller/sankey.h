// The cash flow of one period as a sankey diagram: income sources flow into
// "Total Income", which flows out into the spending categories and, when
// money is left, into "Free Cash". Results are kept per period in the
// store's sankey cache, so an unchanged period is computed once.
//
// Payload (a generic JSON object, keys sorted):
//   "period"  the period key unchanged
//   "nodes"   [{"id", "label", "group"}]: "total_income" ("center") first,
//             then "in_<slug>" per source ("inflow"), "out_<slug>" per
//             category ("outflow"), "free_cash" ("outflow") last when any
//   "links"   [{"source", "target", "value"}] in the order of the nodes
//   "totals"  {"inflow", "outflow", "free_cash"}, unrounded sums
// Sources and categories are listed largest first, equal values by label.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/account_types.h"
#include "teller/cache/classified_transactions.h"
#include "teller/finance/categories.h"
#include "teller/types.h"

namespace wexo::teller::sankey {

// The "exclude_transfers" option: its value when it is a JSON boolean
// member of the options object, otherwise true.
bool exclude_transfers(const json& options);

// The first 12 hexadecimal digits of the SHA-256 of the options as compact
// JSON with sorted keys (of the empty text when they cannot be serialised).
std::string options_hash(const json& options);

// The cache key of one computation: the transaction and intelligence
// fingerprints, the options hash, and a 12-digit hash of the account types
// (they decide the sign of card amounts), joined with "|".
std::string snapshot_key(std::string_view tx_fingerprint, std::string_view intelligence_fingerprint,
                         const json& options, const AccountTypes& account_types);

// The label-to-id rule: A-Z lower-cased and blanks turned into "_"
// ("Food & Dining" gives "food_&_dining").
std::string slug(std::string_view label);

// The payload of `period_key` over `transactions` (the common loader's
// list, newest first). A transaction counts when its date starts with the
// period key and "-", it is not excluded by the user, its amount reads and
// is not zero, and (with transfers excluded) neither its category is
// "Transfers & Fees" or "Transfer" nor its bank type "transfer". Its
// category is its classification's when that is not empty, else its own,
// else "Uncategorized". Its classification's type "income" or "expense"
// decides its direction; without one, money in (positive, or negative on a
// credit account) is income. Pure; never fails.
json compute_sankey(std::string_view period_key, const json& options, const std::vector<CachedTransaction>& transactions,
                    const finance::IntelligenceMap& intelligence, const AccountTypes& account_types);

// The same over the store's classified rows (their categories and
// classification types joined in), newest first. Pure; never fails.
json compute_sankey(std::string_view period_key, const json& options,
                    const std::vector<cache::ClassifiedTransaction>& transactions, const AccountTypes& account_types);

// The payload of `period_key` from the store: the cached one while its
// snapshot key is unchanged, otherwise computed over the period's classified
// rows (cache::load_classified_transactions: the common loader's rows of the
// period, read through the date index) and stored. Never fails: a store that
// cannot be read gives the payload of what could be read, which is then not
// cached; a failed cache write is ignored. Takes the store's lock once per
// store operation; safe from any thread.
json build_sankey(std::string_view period_key, const json& options);

}  // namespace wexo::teller::sankey
