/*
 * Reads texts and amounts out of a JSON transaction; the other two readers go through tx_text, so
 * a member it calls absent becomes an empty text or no amount.
 */
#include "teller/finance/tx_value.h"

#include "common/money.h"

namespace wexo::teller::finance {

std::optional<std::string_view> tx_text(const json& tx, std::string_view key) { return find_text(tx, key); }

std::string_view tx_text_or_empty(const json& tx, std::string_view key) { return tx_text(tx, key).value_or(""); }

std::optional<double> tx_amount(const json& tx) {
  const auto text = tx_text(tx, "amount");
  if (!text) return std::nullopt;
  return parse_decimal(*text);
}

}  // namespace wexo::teller::finance
