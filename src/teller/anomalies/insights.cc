#include "teller/anomalies/insights.h"

#include <cmath>
#include <utility>

#include "common/log.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::anomalies {
namespace {

json finite_or_null(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

}  // namespace

json to_insight(const Anomaly& anomaly) {
  return {
      {"amount_involved", finite_or_null(anomaly.amount)},
      {"category", ""},
      {"confidence", anomaly.score >= 0.75 ? "high" : "medium"},
      {"description", anomaly.description},
      {"detail", anomaly.description},
      {"potential_savings_annual", 0},
      {"potential_savings_monthly", 0},
      {"severity", finite_or_null(anomaly.score)},
      {"title", anomaly.title},
      {"type", anomaly.kind},
  };
}

json anomaly_insights(std::size_t limit) {
  json insights = json::array();
  // Every month counts (a merchant's last charge may be years back), so the
  // whole history is read, by the common loader: its one sequential pass
  // costs a fraction of a join through the date index over every row, and
  // its categories are the classifications', so no map of them is built.
  auto transactions = cache::ensure_cached_transactions();
  if (!transactions) log::warn("[Teller] anomalies: " + transactions.error());
  if (!transactions || transactions->empty()) return json{{"insights", std::move(insights)}};
  for (const Anomaly& finding : detect_anomalies(*transactions, limit)) insights.push_back(to_insight(finding));
  return json{{"insights", std::move(insights)}};
}

}  // namespace wexo::teller::anomalies
