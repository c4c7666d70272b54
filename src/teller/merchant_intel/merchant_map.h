// The merchant map of one analysis run: for every distinct merchant key
// among the transactions, a flat summary of the profile the cascade finds,
// with the way it was found.
#pragma once

#include <string>
#include <vector>

#include "common/json.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/store.h"

namespace wexo::teller::merchant_intel {

// One JSON object from merchant key (normalize_merchant of each
// transaction's "description"; other members are not read) to an object of
// "domain", "display_name", "functional_group", "display_category" (as
// stored), "merchant_type", "is_essential", "match_method", "match_score",
// "could_be_transfer", "could_be_payroll" and "needs_user_confirmation"
// (the profile's own). Keys that nothing matches (a fuzzy near miss among
// them), empty keys and transactions without a string description are left
// out. Each key is
// looked up once; the lookup memo is neither read nor written. Loads the
// store and holds its read lock for the whole pass, so every entry comes
// from one state of the store. Never fails.
json build_merchant_map(const std::vector<json>& transactions);

// The same over `store`, whose read lock the caller holds.
json build_merchant_map(const SeedStore& store, const std::vector<json>& transactions);

// One distinct merchant key and what the cascade made of it.
struct KeyMatch {
  std::string key;
  MerchantMatch match;
};

// The cascade's match of every distinct, non-empty merchant key among
// `transactions` (read as build_merchant_map reads them), unresolved keys
// included, in first-seen order, over `store`, whose read lock the caller
// holds. Each key is looked up once; the lookup memo is neither read nor
// written. Never fails.
std::vector<KeyMatch> match_merchants(const SeedStore& store, const std::vector<json>& transactions);

// The merchant map of one pass of match_merchants: the matched keys' entries.
json merchant_map_of(const std::vector<KeyMatch>& matches);

}  // namespace wexo::teller::merchant_intel
