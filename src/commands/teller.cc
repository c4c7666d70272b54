#include "commands/teller.h"

#include <string>

#include "teller/anomalies/insights.h"
#include "teller/cache/advanced_query.h"
#include "teller/cache/intelligence.h"
#include "teller/log.h"
#include "teller/sankey.h"

namespace wexo::commands::teller {

Result<json> teller_invalidate_auto_categories(const host::Call&) {
  auto cleared = wexo::teller::cache::clear_auto_tx_intelligence();
  if (!cleared) return std::move(cleared).take_error();
  log::info("[Teller] Invalidated " + std::to_string(cleared->deleted) + " auto-categorized rows (" +
            std::to_string(cleared->preserved_overrides) + " manual overrides preserved)");
  return json{{"deleted", cleared->deleted}, {"preserved_overrides", cleared->preserved_overrides}};
}

Result<json> transaction_query_advanced(const host::Call& call) {
  auto rows = wexo::teller::cache::query_transactions_advanced(call.value("filter_json"));
  if (!rows) return std::move(rows).take_error();
  return json{{"transactions", std::move(*rows)}};
}

Result<json> cashflow_sankey_get(const host::Call& call) {
  return wexo::teller::sankey::build_sankey(call.text("period_key"), call.value("options_json"));
}

Result<json> teller_get_anomalies(const host::Call&) {
  constexpr std::size_t kMaxFindings = 8;
  return wexo::teller::anomalies::anomaly_insights(kMaxFindings);
}

}  // namespace wexo::commands::teller
