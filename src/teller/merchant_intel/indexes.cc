/*
 * Builds the in-memory maps that the lookup cascade searches, from compact JSON records. Names go
 * through normalize_merchant, while aliases, abbreviations and prefix patterns are only
 * upper-cased and trimmed, and these lead to a profile through the record's primary name key.
 * Indexes built separately can be merged, and both paths end by sorting the prefix patterns again,
 * since the cascade takes the first acceptable one.
 */
#include "teller/merchant_intel/indexes.h"

#include <algorithm>

#include "common/text.h"
#include "teller/analytics/merchant.h"

namespace wexo::teller::merchant_intel {
namespace {

// The index key of an alias, abbreviation or prefix pattern.
std::string index_key(std::string_view text) { return std::string(trim(ascii_upper(text))); }

void index_record(const json& record, MerchantIndexes& out) {
  std::optional<MerchantProfile> profile = profile_from_compact(record);
  if (!profile) return;

  // The first name with a non-empty key becomes the primary; every other name still gets its own
  // copy of the profile. The insert copies `key`, so it must come before the move.
  std::string primary;
  for (const json& name : record.at("n")) {
    std::string key = name_key(name);
    if (key.empty()) continue;
    out.name_index.insert_or_assign(key, *profile);
    if (primary.empty()) primary = std::move(key);
  }
  if (primary.empty()) return;

  for (const std::string& alias : profile->aliases) {
    if (std::string key = index_key(alias); !key.empty()) out.alias_index.insert_or_assign(std::move(key), primary);
  }
  for (const std::string& abbreviation : profile->abbreviations) {
    if (std::string key = index_key(abbreviation); !key.empty()) {
      out.abbreviation_index.insert_or_assign(std::move(key), primary);
    }
  }
  for (const std::string& pattern : profile->prefix_patterns) {
    if (std::string key = index_key(pattern); !key.empty()) out.prefix_index.emplace_back(std::move(key), primary);
  }
  // Duplicates stay in this list; the fuzzy stage settles equal scores by the lower position.
  out.fuzzy_candidates.push_back(primary);
  if (!profile->display_name.empty()) {
    // The display name is upper-cased only, neither trimmed nor normalised.
    std::string display = ascii_upper(profile->display_name);
    if (display != primary) out.fuzzy_candidates.push_back(std::move(display));
  }
}

}  // namespace

std::string name_key(const json& name) {
  return name.is_string() ? analytics::normalize_merchant(name.get_ref<const std::string&>()) : std::string();
}

void sort_prefix_index(std::vector<std::pair<std::string, std::string>>& prefix_index) {
  // Longest first, so "ACME TOOLS" is tried before "ACME". Stability keeps insertion order among
  // equal lengths: there the earlier record's pattern goes first, whereas in the maps a later
  // record replaces an earlier one.
  std::stable_sort(prefix_index.begin(), prefix_index.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

MerchantIndexes rebuild_all_indexes(const std::vector<json>& records) {
  MerchantIndexes out;
  for (const json& record : records) index_record(record, out);
  sort_prefix_index(out.prefix_index);
  return out;
}

// On a shared key `extra` wins in the three maps, but its prefix patterns rank after those of
// `into` of equal length.
void merge_indexes(MerchantIndexes& into, MerchantIndexes extra) {
  for (auto& [key, profile] : extra.name_index) into.name_index.insert_or_assign(key, std::move(profile));
  for (auto& [key, primary] : extra.alias_index) into.alias_index.insert_or_assign(key, std::move(primary));
  for (auto& [key, primary] : extra.abbreviation_index) into.abbreviation_index.insert_or_assign(key, std::move(primary));
  into.prefix_index.insert(into.prefix_index.end(), std::make_move_iterator(extra.prefix_index.begin()),
                           std::make_move_iterator(extra.prefix_index.end()));
  sort_prefix_index(into.prefix_index);
  into.fuzzy_candidates.insert(into.fuzzy_candidates.end(), std::make_move_iterator(extra.fuzzy_candidates.begin()),
                               std::make_move_iterator(extra.fuzzy_candidates.end()));
}

}  // namespace wexo::teller::merchant_intel
