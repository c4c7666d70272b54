/*
 * Passes the arguments of the two analytics commands to the sankey and insight code; neither
 * checks the store, because the command table wraps both in when_store_opens.
 */
#include "commands/teller/analytics.h"

#include "teller/anomalies/insights.h"
#include "teller/sankey.h"

namespace wexo::commands::teller {

Result<json> cashflow_sankey_get(const host::Call& call) {
  return wexo::teller::sankey::build_sankey(call.text("period_key"), call.value("options_json"));
}

Result<json> teller_get_anomalies(const host::Call&) {
  constexpr std::size_t kMaxFindings = 8;
  return wexo::teller::anomalies::anomaly_insights(kMaxFindings);
}

}  // namespace wexo::commands::teller
