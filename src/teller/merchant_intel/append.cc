/*
 * Adds merchant profiles to the live store one by one, extending the records and indexes together
 * instead of rebuilding them. append_profiles appends and saves the vault under one write lock,
 * then clears the lookup memo after releasing it. Aliases, abbreviations and prefix patterns are
 * upper-cased because the lookup compares them with an upper-cased key.
 */
#include "teller/merchant_intel/append.h"

#include <ctime>

#include "common/log.h"
#include "common/text.h"
#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::merchant_intel {
namespace {

void index_upper(std::unordered_map<std::string, std::string>& index, const std::vector<std::string>& texts,
                 const std::string& key) {
  for (const std::string& text : texts) {
    // A text that is already indexed moves to the later key.
    if (!text.empty()) index[ascii_upper(text)] = key;
  }
}

}  // namespace

std::string local_time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

void append_to_store(SeedStore& store, const std::map<std::string, MerchantProfile>& profiles,
                     const std::string& stamp) {
  MerchantIndexes& indexes = store.indexes;
  for (const auto& [key, given] : profiles) {
    MerchantProfile profile = given;
    profile.updated_at = stamp;
    store.records.push_back(compact_from_profile(key, profile));
    index_upper(indexes.alias_index, profile.aliases, key);
    index_upper(indexes.abbreviation_index, profile.abbreviations, key);
    for (const std::string& pattern : profile.prefix_patterns) {
      if (!pattern.empty()) indexes.prefix_index.emplace_back(ascii_upper(pattern), key);
    }
    indexes.fuzzy_candidates.push_back(key);
    if (!profile.display_name.empty()) {
      std::string upper = ascii_upper(profile.display_name);
      // For the key "ACME", the display name "Acme" adds nothing, while "Acme Tools" adds "ACME
      // TOOLS" as a second candidate.
      if (upper != key) indexes.fuzzy_candidates.push_back(std::move(upper));
    }
    // Comes last because it moves the profile that the steps above read.
    indexes.name_index.insert_or_assign(key, std::move(profile));
  }
  if (indexes.prefix_index.size() >= 2) sort_prefix_index(indexes.prefix_index);
  store.cached_revision.reset();
}

void append_profiles(const std::map<std::string, MerchantProfile>& profiles) {
  if (profiles.empty()) return;
  std::size_t total = 0;
  {
    StoreWriter store = write_store();
    append_to_store(*store, profiles, local_time_stamp());
    save_vault(store->records);
    total = store->records.size();
  }
  // Must follow the append: clearing also raises the memo's generation, so a lookup that read the
  // old store cannot insert its outdated answer afterwards.
  invalidate_lookup_cache();
  log::info("[MerchantIntel] Appended " + std::to_string(profiles.size()) + " profiles to vault (total: " +
            std::to_string(total) + ")");
}

}  // namespace wexo::teller::merchant_intel
