// Timings of the transaction analytics over generated ledgers: the merchant
// key per description, the monthly summaries, the sankey (alone and through
// the store, computed and cached) and the anomaly detector. Each group runs
// at 25,000, 50,000, 100,000 and 200,000 transactions and reports its fitted
// complexity.
//
//   build-analytics-rel/bench/analytics_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "common/json.h"
#include "teller/analytics/merchant.h"
#include "teller/anomalies/detect.h"
#include "teller/cache/connection.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/finance/monthly_summaries.h"
#include "teller/sankey.h"
#include "run_in_temporary_home.h"

namespace {

using wexo::json;
using wexo::bench::Ledger;
using wexo::bench::ledger_of;
using wexo::teller::CachedTransaction;

void BM_NormalizeMerchant(benchmark::State& state) {
  const Ledger& ledger = ledger_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const CachedTransaction& tx : ledger.txs) benchmark::DoNotOptimize(wexo::teller::analytics::normalize_merchant(tx.description));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_MonthlySummaries(benchmark::State& state) {
  const Ledger& ledger = ledger_of(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(wexo::teller::finance::compute_monthly_summaries(ledger.values, ledger.intelligence));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_Sankey(benchmark::State& state) {
  const Ledger& ledger = ledger_of(static_cast<int>(state.range(0)));
  const json options = {{"exclude_transfers", true}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        wexo::teller::sankey::compute_sankey("2025", options, ledger.txs, ledger.intelligence, ledger.accounts));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_Anomalies(benchmark::State& state) {
  const Ledger& ledger = ledger_of(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(wexo::teller::anomalies::detect_anomalies(ledger.txs, ledger.intelligence, 8));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// The whole command path over 100,000 stored transactions: fingerprints,
// the common loader, the classifications, the computation and the cache
// write. Every iteration passes other options, so the cache never answers.
void BM_SankeyFromStoreComputed(benchmark::State& state) {
  static const bool seeded = [] {
    wexo::bench::store_ledger(ledger_of(100000));
    return true;
  }();
  benchmark::DoNotOptimize(seeded);
  // The library calls this function more than once (to size the run, then
  // for the run itself): a counter kept across the calls keeps every
  // options object new, so that no iteration meets a cached result.
  static int round = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wexo::teller::sankey::build_sankey("2025", {{"round", ++round}}));
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

// The same with unchanged options: the fingerprints and the cache row only.
void BM_SankeyFromStoreCached(benchmark::State& state) {
  const json options = {{"exclude_transfers", true}};
  benchmark::DoNotOptimize(wexo::teller::sankey::build_sankey("2025", options));
  for (auto _ : state) benchmark::DoNotOptimize(wexo::teller::sankey::build_sankey("2025", options));
}

// 25,000 to 200,000 transactions, doubling.
void ledger_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {25000, 50000, 100000, 200000}) b->Arg(n);
}

BENCHMARK(BM_NormalizeMerchant)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MonthlySummaries)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Sankey)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Anomalies)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SankeyFromStoreComputed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SankeyFromStoreCached)->Unit(benchmark::kMillisecond);

}  // namespace

// The store-backed benchmarks write into a temporary data directory.
int main(int argc, char** argv) { return wexo::bench::run_in_temporary_home(argc, argv); }
