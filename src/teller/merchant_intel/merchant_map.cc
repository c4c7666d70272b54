/*
 * Turns transactions into merchant keys, matches each distinct key through one shared template,
 * and renders the matches as JSON. JSON and stored-record transactions differ only in how key_of
 * finds the key. A single process-wide slot can carry matches between passes: a caller fetches
 * them with kept_matches, passes them to match_merchants and hands the result to keep_matches. The
 * functions that build the map directly do not use that slot.
 */
#include "teller/merchant_intel/merchant_map.h"

#include <mutex>
#include <string>
#include <unordered_set>

#include "teller/merchant_intel/cascade.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::merchant_intel {
namespace {

json entry(const MerchantMatch& match) {
  const MerchantProfile& p = *match.profile;
  return json{
      {"domain", p.domain},
      {"display_name", p.display_name},
      {"functional_group", p.functional_group},
      {"display_category", p.display_category},
      {"merchant_type", p.merchant_type},
      {"is_essential", p.is_essential},
      {"match_method", std::string(to_string(match.method))},
      {"match_score", match.score},
      {"could_be_transfer", p.could_be_transfer},
      {"could_be_payroll", p.could_be_payroll},
      {"needs_user_confirmation", p.needs_user_confirmation},
  };
}

// The view points into the transaction's own string, so it holds only while that JSON value is
// alive and unchanged.
std::string_view description_of(const json& tx) {
  if (tx.is_object()) {
    if (const auto it = tx.find("description"); it != tx.end() && it->is_string()) return it->get_ref<const std::string&>();
  }
  return {};
}

const std::string& key_of(const json& tx, analytics::MerchantKeyMemo& keys) { return keys.key_of(description_of(tx)); }
const std::string& key_of(const finance::TxRecord& tx, analytics::MerchantKeyMemo& keys) {
  return finance::merchant_key_of(tx, keys);
}

// Unresolved keys stay in the result with no profile, so keeping a pass also keeps its misses.
// Keys A, B, A and an empty one give the two matches A and B.
template <class Tx>
std::vector<KeyMatch> matches_of(const SeedStore& store, std::span<const Tx> transactions,
                                 const KeptMatches* kept = nullptr) {
  std::vector<KeyMatch> matches;
  std::unordered_set<std::string> seen;
  analytics::MerchantKeyMemo keys;
  for (const Tx& tx : transactions) {
    const std::string& key = key_of(tx, keys);
    // Marked seen before the lookup, so an unresolved key is not tried again.
    if (key.empty() || !seen.insert(key).second) continue;
    // Without kept matches this iterator is a placeholder; the test of kept on the next line must
    // come first, so that it is never compared or dereferenced.
    const auto found = kept ? kept->find(key) : KeptMatches::const_iterator();
    matches.push_back({key, kept && found != kept->end() ? found->second : full_lookup(store, key)});
  }
  return matches;
}

struct Kept {
  std::mutex mutex;
  std::string revision;                        // guarded by mutex
  std::shared_ptr<const KeptMatches> matches;  // guarded by mutex
};

Kept& kept() {
  static Kept* state = new Kept();  // lives until the process ends
  return *state;
}

}  // namespace

std::vector<KeyMatch> match_merchants(const SeedStore& store, const std::vector<json>& transactions) {
  return matches_of(store, std::span<const json>(transactions));
}

std::vector<KeyMatch> match_merchants(const SeedStore& store, std::span<const finance::TxRecord> transactions,
                                      const KeptMatches* kept) {
  return matches_of(store, transactions, kept);
}

std::shared_ptr<const KeptMatches> kept_matches(std::string_view revision) {
  Kept& k = kept();
  // The returned pointer shares ownership, so a pass can go on reading its map after keep_matches
  // has put another in the slot.
  const std::lock_guard lock(k.mutex);
  return k.revision == revision ? k.matches : nullptr;
}

void keep_matches(std::string revision, const std::vector<KeyMatch>& matches) {
  // Filled before the lock is taken, so other threads wait only while the revision and its map are
  // replaced together.
  auto by_key = std::make_shared<KeptMatches>();
  by_key->reserve(matches.size());
  for (const KeyMatch& m : matches) by_key->emplace(m.key, m.match);
  Kept& k = kept();
  const std::lock_guard lock(k.mutex);
  k.revision = std::move(revision);
  k.matches = std::move(by_key);
}

json merchant_map_of(const std::vector<KeyMatch>& matches) {
  json map = json::object();
  for (const KeyMatch& m : matches) {
    // entry dereferences the profile, so a match without one must not reach it.
    if (m.match.profile) map[m.key] = entry(m.match);
  }
  return map;
}

json build_merchant_map(const SeedStore& store, const std::vector<json>& transactions) {
  return merchant_map_of(match_merchants(store, transactions));
}

json build_merchant_map(const std::vector<json>& transactions) {
  ensure_loaded();
  const StoreReader store = read_store();
  return build_merchant_map(*store, transactions);
}

json build_merchant_map_over_records(std::span<const finance::TxRecord> transactions) {
  ensure_loaded();
  // Held until the map is built, by which time entry has copied the profiles' values into JSON.
  const StoreReader store = read_store();
  return merchant_map_of(match_merchants(*store, transactions));
}

}  // namespace wexo::teller::merchant_intel
