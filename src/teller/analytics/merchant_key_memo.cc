/*
 * Serves repeated descriptions from a map that owns its key texts, and whose entries stay in place
 * when it grows.
 */
#include "teller/analytics/merchant_key_memo.h"

#include "teller/analytics/merchant.h"

namespace wexo::teller::analytics {

const std::string& MerchantKeyMemo::key_of(std::string_view description) {
  auto it = keys_.find(description);
  if (it == keys_.end()) it = keys_.emplace(std::string(description), normalize_merchant(description)).first;
  return it->second;
}

}  // namespace wexo::teller::analytics
