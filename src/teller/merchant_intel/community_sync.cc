/*
 * Runs one exchange with the community pool: it reads the newest local stamp, pulls and merges
 * what the pool returns, then contributes local profiles. Locks on the store are confined to short
 * blocks, with copies carrying the data across the requests. Records are saved while the write
 * lock is still held, so that they cannot change during the save.
 */
#include "teller/merchant_intel/community_sync.h"

#include "common/log.h"
#include "teller/merchant_intel/append.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/community_client.h"
#include "teller/merchant_intel/community_profiles.h"
#include "teller/merchant_intel/store.h"

namespace wexo::teller::merchant_intel {
namespace {

void merge_from_pool(const std::vector<json>& pulled) {
  if (pulled.empty()) return;
  MergeOutcome merged;
  {
    StoreWriter store = write_store();
    merged = merge_pulled_profiles(*store, pulled, local_time_stamp());
    if (merged.enriched > 0) save_vault(store->records);
  }
  // Runs after the block has released the write lock and the enriched indexes are in place, so
  // lookups memoised from the old profiles are dropped.
  if (merged.enriched > 0) invalidate_lookup_cache();
  append_profiles(merged.new_profiles);
  if (!merged.new_profiles.empty() || merged.enriched > 0) {
    log::info("[MerchantIntel] Community sync: " + std::to_string(merged.new_profiles.size()) + " new, " +
              std::to_string(merged.enriched) + " enriched");
  }
}

void contribute_to_pool(cloud::CloudClient& client) {
  std::map<std::string, json> contributions;
  {
    StoreReader store = read_store();
    contributions = collect_contributions(*store);
  }
  if (contributions.empty()) return;
  std::vector<json> profiles;
  profiles.reserve(contributions.size());
  for (const auto& [key, profile] : contributions) profiles.push_back(profile);

  if (Status pushed = push_merchant_profiles(client, profiles); !pushed) {
    log::warn("[MerchantIntel] Failed to push profiles: " + pushed.error());
    return;
  }
  log::info("[MerchantIntel] Contributed " + std::to_string(profiles.size()) + " profiles to community");
  StoreWriter store = write_store();
  // The store may have changed during the push, so the sent forms are passed along for comparison.
  if (mark_contributed(*store, contributions) > 0) save_vault(store->records);
}

}  // namespace

void sync_on_startup(cloud::CloudClient& client) {
  ensure_loaded();
  merge_embedded_seed_background();
  std::string marker;
  {
    StoreReader store = read_store();
    marker = latest_sync_marker(store->records);
  }
  // Merging before contributing matters: a model-made profile whose category the pool overrides
  // becomes "community" and is then not sent.
  merge_from_pool(pull_merchant_profiles(client, marker));
  contribute_to_pool(client);
}

}  // namespace wexo::teller::merchant_intel
