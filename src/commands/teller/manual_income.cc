/*
 * Connects the manual income commands to their domain functions, whose results and errors go back
 * to the page as they are.
 */
#include "commands/teller/manual_income.h"

#include "commands/teller/object_argument.h"
#include "teller/manual_income.h"

namespace wexo::commands::teller {

namespace income_domain = wexo::teller::manual_income;

Result<json> manual_income_list(const host::Call&) { return income_domain::list(); }

Result<json> manual_income_upsert(const host::Call& call) {
  // A non-object such as a list or null is refused here, so the domain function only ever gets an
  // object from this command.
  auto source = object_argument(call, "manual_income_upsert", "source_json");
  if (!source) return std::move(source).take_error();
  return income_domain::upsert(**source);
}

Result<json> manual_income_delete(const host::Call& call) {
  return income_domain::delete_source(call.text("source_id"));
}

Result<json> manual_income_clear_all(const host::Call&) { return income_domain::clear_all(); }

}  // namespace wexo::commands::teller
