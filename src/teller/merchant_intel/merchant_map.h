// The merchant map of one analysis run: for every distinct merchant key
// among the transactions, a flat summary of the profile the cascade finds,
// with the way it was found.
#pragma once

#include <vector>

#include "common/json.h"
#include "teller/merchant_intel/store.h"

namespace wexo::teller::merchant_intel {

// One JSON object from merchant key (normalize_merchant of each
// transaction's "description"; other members are not read) to an object of
// "domain", "display_name", "functional_group", "display_category" (as
// stored), "merchant_type", "is_essential", "match_method", "match_score",
// "could_be_transfer", "could_be_payroll" and "needs_user_confirmation"
// (the match's or the profile's own). Keys that nothing matches, empty keys
// and transactions without a string description are left out. Each key is
// looked up once; the lookup memo is neither read nor written. Loads the
// store and holds its read lock for the whole pass, so every entry comes
// from one state of the store. Never fails.
json build_merchant_map(const std::vector<json>& transactions);

// The same over `store`, whose read lock the caller holds.
json build_merchant_map(const SeedStore& store, const std::vector<json>& transactions);

}  // namespace wexo::teller::merchant_intel
