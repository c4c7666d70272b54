/*
 * Clears automatic classifications and runs filtered queries on the transaction store, passing
 * store errors to the page and wrapping successes in named fields.
 */
#include "commands/teller/store.h"

#include <string>

#include "common/log.h"
#include "teller/cache/advanced_query.h"
#include "teller/cache/intelligence.h"

namespace wexo::commands::teller {

namespace cache = wexo::teller::cache;

Result<json> teller_invalidate_auto_categories(const host::Call&) {
  auto cleared = cache::clear_auto_tx_intelligence();
  if (!cleared) return std::move(cleared).take_error();
  // Logged only after the clearing succeeded, so the counts are the same ones that the answer
  // carries.
  log::info("[Teller] Invalidated " + std::to_string(cleared->deleted) + " auto-categorized rows (" +
            std::to_string(cleared->preserved_overrides) + " manual overrides preserved)");
  return json{{"deleted", cleared->deleted}, {"preserved_overrides", cleared->preserved_overrides}};
}

Result<json> transaction_query_advanced(const host::Call& call) {
  // The filter goes to the query unchecked, whatever kind of JSON it is.
  auto rows = cache::query_transactions_advanced(call.value("filter_json"));
  if (!rows) return std::move(rows).take_error();
  return json{{"transactions", std::move(*rows)}};
}

}  // namespace wexo::commands::teller
