// Adding profiles to the merchant profile store: the profiles that the
// community exchange pulls (and those the model classifies), each appended
// as one compact record named by its merchant key and stamped with the
// local time, with the live indexes updated entry by entry.
#pragma once

#include <map>
#include <string>

#include "teller/merchant_intel/profile.h"
#include "teller/merchant_intel/store.h"

namespace wexo::teller::merchant_intel {

// The local time now as "%Y-%m-%dT%H:%M:%S" (no offset).
std::string local_time_stamp();

// Appends one record per entry of `profiles` (merchant key -> profile) to
// `store`, every profile stamped `stamp`, and adds it to the indexes under
// its key as given (the key is not normalised again): a later profile of a
// key replaces an earlier one in `name_index`, and the record stays beside
// the earlier one. Sorts `prefix_index` once and clears `cached_revision`.
// Callers hold the write lock. Pure apart from `store`.
void append_to_store(SeedStore& store, const std::map<std::string, MerchantProfile>& profiles,
                     const std::string& stamp);

// append_to_store on the process-wide store under its write lock, then
// save_vault and, once the lock is released, invalidate_lookup_cache; logs
// "[MerchantIntel] Appended N profiles to vault (total: M)". An empty map
// does nothing at all. Callers load the store first. Thread-safe.
void append_profiles(const std::map<std::string, MerchantProfile>& profiles);

}  // namespace wexo::teller::merchant_intel
