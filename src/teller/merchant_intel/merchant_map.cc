#include "teller/merchant_intel/merchant_map.h"

#include <string>
#include <unordered_set>

#include "teller/merchant_intel/cascade.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"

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

}  // namespace

std::vector<KeyMatch> match_merchants(const SeedStore& store, const std::vector<json>& transactions) {
  std::vector<KeyMatch> matches;
  std::unordered_set<std::string> seen;
  analytics::MerchantKeyMemo keys;
  for (const json& tx : transactions) {
    std::string_view description;
    if (tx.is_object()) {
      if (const auto it = tx.find("description"); it != tx.end() && it->is_string()) {
        description = it->get_ref<const std::string&>();
      }
    }
    const std::string& key = keys.key_of(description);
    // Marked seen before the lookup, so an unresolved key is not tried again.
    if (key.empty() || !seen.insert(key).second) continue;
    matches.push_back({key, full_lookup(store, key)});
  }
  return matches;
}

json merchant_map_of(const std::vector<KeyMatch>& matches) {
  json map = json::object();
  for (const KeyMatch& m : matches) {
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

}  // namespace wexo::teller::merchant_intel
