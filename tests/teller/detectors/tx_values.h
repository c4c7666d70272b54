// Analytics transaction values for the detector tests, written as a few
// texts with the rest defaulted.
#pragma once

#include <string>

#include "common/json.h"

namespace wexo::testing {

// A posted "card_payment" of `amount` (positive: money spent) on a
// depository account, so its "amount" text is the negated `amount`, with an
// id of its own; `more` replaces or adds members (a null member removes it).
inline json spend(const std::string& date, const std::string& amount, const std::string& description,
                  const json& more = json::object()) {
  static int issued = 0;  // ids only need to differ
  json tx = {{"id", "t" + std::to_string(++issued)},
             {"account_id", "chk"},
             {"account_type", "depository"},
             {"amount", amount.starts_with('-') ? amount.substr(1) : "-" + amount},
             {"date", date},
             {"description", description},
             {"status", "posted"},
             {"tx_type", "card_payment"}};
  for (const auto& [key, value] : more.items()) {
    if (value.is_null()) {
      tx.erase(key);
    } else {
      tx[key] = value;
    }
  }
  return tx;
}

}  // namespace wexo::testing
