// The sankey and the anomaly detector as they were computed before they read
// only the rows they need: every stored transaction through the common
// loader and the map of every classification, then the pure computation.
// The benchmarks run them beside today's forms.
#pragma once

#include "common/json.h"
#include "teller/account_types.h"
#include "teller/anomalies/detect.h"
#include "teller/cache/fingerprints.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/sankey.h"

namespace wexo::bench {

// The cold sankey of `period`: the fingerprints, the loader, the map, the sums.
inline json former_sankey(const char* period, const teller::AccountTypes& accounts) {
  namespace cache = teller::cache;
  (void)cache::transaction_fingerprint();
  (void)cache::intelligence_fingerprint();
  auto txs = cache::ensure_cached_transactions();
  auto intelligence = cache::load_all_tx_intelligence();
  if (!txs || !intelligence) return nullptr;
  return teller::sankey::compute_sankey(period, json::object(), *txs, *intelligence, accounts);
}

// The findings of the anomaly detector over the loader and the map.
inline std::size_t former_anomalies() {
  namespace cache = teller::cache;
  auto txs = cache::ensure_cached_transactions();
  auto intelligence = cache::load_all_tx_intelligence();
  if (!txs || !intelligence) return 0;
  return teller::anomalies::detect_anomalies(*txs, *intelligence, 8).size();
}

}  // namespace wexo::bench
