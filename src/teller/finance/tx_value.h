// Reading the analytics transaction value: a JSON object whose members
// ("id", "amount", "date", "description", "account_type", "tx_type", ...)
// are JSON strings. A member that is missing, null or of another JSON type
// counts as absent, so an "amount" given as a JSON number is no amount.
#pragma once

#include <optional>
#include <string_view>

#include "common/json.h"

namespace wexo::teller::finance {

// The text of member `key` of `tx`, or nothing when `tx` is not an object or
// the member is not a JSON string. The view points into `tx`.
std::optional<std::string_view> tx_text(const json& tx, std::string_view key);

// tx_text, or the empty text when absent.
std::string_view tx_text_or_empty(const json& tx, std::string_view key);

// The merchant key of the value's "description" that `keys` (a
// MerchantKeyMemo) gives; the values' twin of the records' merchant_key_of.
template <class Memo>
const std::string& merchant_key_of(const json& tx, Memo& keys) {
  return keys.key_of(tx_text_or_empty(tx, "description"));
}

// The "amount" member read as one complete decimal number (parse_decimal),
// or nothing.
std::optional<double> tx_amount(const json& tx);

}  // namespace wexo::teller::finance
