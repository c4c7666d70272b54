/*
 * Flattens the accounts of the linked banks into one list, tagging each with the enrollment it
 * came from.
 */
#include "commands/teller/accounts.h"

#include "teller/bank_queries.h"
#include "teller/credentials.h"

namespace wexo::commands::teller {

namespace bank = wexo::teller;

Result<json> teller_get_accounts(const host::Call&) {
  auto linked = bank::fetch_linked_accounts();
  if (!linked) return std::move(linked).take_error();
  json accounts = json::array();
  for (const bank::EnrolledAccount& enrolled : linked->accounts) {
    json object = bank::account_to_json(enrolled.account);
    // account_to_json is given only the account, so the enrollment id, which sits beside it, is
    // added here.
    object["enrollment_id"] = enrolled.enrollment_id;
    accounts.push_back(std::move(object));
  }
  return json{{"accounts", std::move(accounts)}, {"warnings", linked->warnings}};
}

}  // namespace wexo::commands::teller
