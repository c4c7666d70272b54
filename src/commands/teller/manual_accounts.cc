/*
 * Passes the manual account commands on to the domain functions and returns their results and
 * errors unchanged; only the save checks the shape of its argument first.
 */
#include "commands/teller/manual_accounts.h"

#include "commands/teller/object_argument.h"
#include "teller/manual_accounts.h"

namespace wexo::commands::teller {

namespace accounts_domain = wexo::teller::manual_accounts;

Result<json> manual_accounts_list(const host::Call&) { return accounts_domain::list(); }

Result<json> manual_accounts_upsert(const host::Call& call) {
  auto account = object_argument(call, "manual_accounts_upsert", "account_json");
  if (!account) return std::move(account).take_error();
  // `account` holds a pointer to the call's own JSON, hence the double dereference.
  return accounts_domain::upsert(**account);
}

Result<json> manual_accounts_delete(const host::Call& call) {
  return accounts_domain::delete_account(call.text("account_id"));
}

Result<json> manual_accounts_history_add(const host::Call& call) {
  // Arguments are looked up by name, so this order may differ from the command table's, where the
  // value precedes the date.
  return accounts_domain::history_add(call.text("account_id"), call.text("effective_date"), call.number("value"));
}

}  // namespace wexo::commands::teller
