/*
 * Fetches one account's balance and reshapes it as JSON, or passes the fetch error on unchanged.
 */
#include "commands/teller/balance.h"

#include "teller/bank_queries.h"

namespace wexo::commands::teller {

Result<json> teller_get_balance(const host::Call& call) {
  auto balance = wexo::teller::fetch_balance(call.text("account_id"));
  if (!balance) return std::move(balance).take_error();
  // The fields sit one level down, so the page finds the available amount at balance.available.
  return json{{"balance", json{{"account_id", balance->account_id},
                               {"available", balance->available},
                               {"currency", balance->currency},
                               {"ledger", balance->ledger}}}};
}

}  // namespace wexo::commands::teller
