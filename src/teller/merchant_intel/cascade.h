// The lookup cascade: from a merchant key to the profile behind it, with a
// score and the stage that found it, and the memoised lookup from a bank
// description to a profile.
//
// Stages, first success wins: exact name (1.0), alias (1.0), abbreviation
// (1.0), prefix pattern (0.95), trailing-word drop (0.9), then a fuzzy stage
// scoring every candidate by the larger of Jaro-Winkler and normalised
// Levenshtein similarity and a containment bonus (0.9 when the key is most
// of the candidate's beginning, cut short; 0.85 when the candidate is the
// key's first words). A winner at 0.85 or more whose words are the key's,
// give or take a misspelling or a cut-short end, is a match. Any other
// winner from 0.7 is a near miss: unresolved like an unknown name (so it
// goes to the model), with needs_confirmation set. A wrong brand is worse
// than none, so an ordinary local name never borrows a brand's profile.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "teller/merchant_intel/profile.h"
#include "teller/merchant_intel/store.h"

namespace wexo::teller::merchant_intel {

enum class MatchMethod { ExactName, ExactAlias, ExactAbbreviation, PrefixPattern, PrefixDrop, Fuzzy, Unresolved };

// "ExactName", "ExactAlias", "ExactAbbreviation", "PrefixPattern",
// "PrefixDrop", "Fuzzy", "Unresolved".
std::string_view to_string(MatchMethod method);

struct MerchantMatch {
  std::optional<MerchantProfile> profile;  // absent exactly when unresolved
  double score = 0.0;
  bool needs_confirmation = false;  // unresolved, but the fuzzy winner scored at least 0.7
  bool needs_llm = false;           // true exactly when unresolved
  MatchMethod method = MatchMethod::Unresolved;
};

// Runs the cascade for `key` (an output of normalize_merchant, not empty)
// over `store`, whose read lock the caller holds. Never fails.
MerchantMatch full_lookup(const SeedStore& store, std::string_view key);

// The profile that the cascade finds for the merchant key of `description`,
// memoised per key (misses too); none when the key is empty, which is
// neither looked up nor memoised. Loads the store first. Thread-safe: takes
// the memo's lock, then the store's read lock, then the memo's lock again,
// never two at once.
std::optional<MerchantProfile> lookup(std::string_view description);

// Empties the process-wide memo of lookup. Called after every change of the
// profiles, once the new indexes are installed. Thread-safe.
void invalidate_lookup_cache();

// The memo of lookup: merchant key to the profile found (or none). An entry
// computed before an invalidation is not stored after it: insert_if_current
// takes the generation that find returned before the store was read, and
// drops the entry when the memo was cleared since, so a lookup that
// overlaps a change of the profiles can never leave a stale entry behind.
// Thread-safe (one read-write lock, never held across a store call).
class LookupMemo {
 public:
  struct Probe {
    std::optional<std::optional<MerchantProfile>> hit;  // set when the key is memoised
    std::uint64_t generation = 0;
  };

  Probe find(const std::string& key) const;
  // Stores `profile` under `key` unless clear() ran after the find that
  // returned `generation`; true when stored.
  bool insert_if_current(const std::string& key, std::optional<MerchantProfile> profile, std::uint64_t generation);
  void clear();
  std::size_t size() const;

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::optional<MerchantProfile>> entries_;  // guarded by mutex_
  std::uint64_t generation_ = 0;                                              // guarded by mutex_
};

// The process-wide memo that lookup uses.
LookupMemo& lookup_memo();

}  // namespace wexo::teller::merchant_intel
