/*
 * Explains one transaction and converts the result to JSON; the amount is read as text, so it
 * keeps the page's own formatting.
 */
#include "commands/teller/explain.h"

#include "teller/categorize/explain.h"

namespace wexo::commands::teller {

namespace categorize = wexo::teller::categorize;

Result<json> teller_explain_transaction(const host::Call& call) {
  auto explained = categorize::explain_transaction(call.text("description"), call.text("amount"));
  if (!explained) return std::move(explained).take_error();
  return categorize::explanation_to_json(*explained);
}

}  // namespace wexo::commands::teller
