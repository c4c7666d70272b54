// normalize_merchant remembered per description, for one pass over many
// transactions: a history repeats a few thousand descriptions a hundred
// thousand times, and each distinct one is normalised once.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "common/text_hash.h"

namespace wexo::teller::analytics {

// The memo of one pass. A returned reference stays valid while the memo
// lives. Not thread-safe: one memo per pass, never shared.
class MerchantKeyMemo {
 public:
  // normalize_merchant(description), computed on the first call for that
  // description.
  const std::string& key_of(std::string_view description);

 private:
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> keys_;  // description -> key
};

}  // namespace wexo::teller::analytics
