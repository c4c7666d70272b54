// The merchant map of one analysis run: for every distinct merchant key
// among the transactions, a flat summary of the profile the cascade finds,
// with the way it was found.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <span>
#include <vector>

#include "common/json.h"
#include "teller/finance/tx_record.h"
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

// The same over stored records (tx_record.h).
json build_merchant_map_over_records(std::span<const finance::TxRecord> transactions);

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

// Matches by merchant key, kept from one pass for the next.
using KeptMatches = std::unordered_map<std::string, MerchantMatch>;

// The same over stored records (tx_record.h), reading their descriptions;
// a key that `kept` holds takes its kept match instead of a lookup.
std::vector<KeyMatch> match_merchants(const SeedStore& store, std::span<const finance::TxRecord> transactions,
                                      const KeptMatches* kept = nullptr);

// The matches that keep_matches kept for the store's `revision` token, or
// null when none were kept for it. The cascade's answer for a key depends
// on the stored profiles alone, so a pass over unchanged profiles looks up
// only the keys that the last pass did not meet; any change of the
// profiles changes the revision and so drops what was kept. Thread-safe.
std::shared_ptr<const KeptMatches> kept_matches(std::string_view revision);

// Keeps `matches`, made over the store at `revision`, for the next pass,
// in place of what was kept before. Thread-safe.
void keep_matches(std::string revision, const std::vector<KeyMatch>& matches);

// The merchant map of one pass of match_merchants: the matched keys' entries.
json merchant_map_of(const std::vector<KeyMatch>& matches);

}  // namespace wexo::teller::merchant_intel
