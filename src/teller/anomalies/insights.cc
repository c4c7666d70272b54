#include "teller/anomalies/insights.h"

#include <cmath>
#include <utility>
#include <vector>

#include "common/log.h"
#include "teller/cache/transaction_stream.h"

namespace wexo::teller::anomalies {
namespace {

json finite_or_null(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

// The findings over the whole stored history, or none when it cannot be
// read. Every month counts (a merchant's last charge may be years back); the
// history is streamed in date order into the context, which keeps only what
// the detectors use of each record, so the store's full records never
// exist all at once.
std::vector<Anomaly> stored_findings(std::size_t limit) {
  ContextBuilder builder;
  const Status read = cache::for_each_transaction_by_date([&builder](const cache::StreamedTransaction& tx) {
    builder.add({tx.excluded, tx.amount, tx.date, tx.counterparty, tx.description, tx.category});
  });
  if (!read) {
    log::warn("[Teller] anomalies: " + read.error());
    return {};
  }
  return detect_anomalies(std::move(builder).finish(), limit);
}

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
  for (const Anomaly& finding : stored_findings(limit)) insights.push_back(to_insight(finding));
  return json{{"insights", std::move(insights)}};
}

}  // namespace wexo::teller::anomalies
