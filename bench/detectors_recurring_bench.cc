// Timings of the recurring-charge, income-stream and duplicate-service
// detectors over the generated ledger of the analytics benchmarks
// (bench_ledger.h) at 50,000, 100,000 and 200,000 transactions, beside two
// references measured in the same run: a plain pass that reads each row's
// date, description and amount, and the merchant key of every row, which
// each detector computes once per row.
//
//   build/bench/detectors_recurring_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "bench_ledger.h"
#include "common/json.h"
#include "run_in_temporary_home.h"
#include "teller/analytics/merchant.h"
#include "teller/detectors/duplicate_services.h"
#include "teller/detectors/income_streams.h"
#include "teller/detectors/recurring.h"
#include "teller/finance/tx_value.h"
#include "teller/merchant_intel/store.h"

namespace {

using wexo::json;
using wexo::bench::ledger_of;

const std::vector<json>& values_of(const benchmark::State& state) {
  return ledger_of(static_cast<int>(state.range(0))).values;
}

void finish(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_PlainPass(benchmark::State& state) {
  const std::vector<json>& values = values_of(state);
  for (auto _ : state) {
    std::size_t bytes = 0;
    double sum = 0;
    for (const json& tx : values) {
      bytes += wexo::teller::finance::tx_text_or_empty(tx, "date").size();
      bytes += wexo::teller::finance::tx_text_or_empty(tx, "description").size();
      sum += wexo::teller::finance::tx_amount(tx).value_or(0);
    }
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(sum);
  }
  finish(state);
}

void BM_MerchantKeyPass(benchmark::State& state) {
  const std::vector<json>& values = values_of(state);
  for (auto _ : state) {
    for (const json& tx : values) {
      benchmark::DoNotOptimize(
          wexo::teller::analytics::normalize_merchant(wexo::teller::finance::tx_text_or_empty(tx, "description")));
    }
  }
  finish(state);
}

void BM_DetectRecurring(benchmark::State& state) {
  const std::vector<json>& values = values_of(state);
  for (auto _ : state) benchmark::DoNotOptimize(wexo::teller::analytics::detect_recurring(values));
  finish(state);
}

void BM_DetectIncomeStreams(benchmark::State& state) {
  const std::vector<json>& values = values_of(state);
  const wexo::teller::finance::IncomeOverrides tokens = {"NETFLIX"};
  for (auto _ : state) benchmark::DoNotOptimize(wexo::teller::simulator::detect_income_streams(values, tokens));
  finish(state);
}

// With the recurring result computed inside, as when no caller hands one in.
void BM_DetectDuplicateServices(benchmark::State& state) {
  const std::vector<json>& values = values_of(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(wexo::teller::analytics::detect_duplicate_services_with(values, nullptr));
  }
  finish(state);
}

void ledger_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {50000, 100000, 200000}) b->Arg(n);
}

BENCHMARK(BM_PlainPass)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MerchantKeyPass)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DetectRecurring)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DetectIncomeStreams)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DetectDuplicateServices)->Apply(ledger_sizes)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

// The merchant store is loaded (from the compiled-in seed, into the
// temporary data directory) and its lookup memo holds every merchant of the
// ledgers before any timing, as in a running program that has classified
// its transactions: the timings are the detectors' own, not the first
// fuzzy match of each merchant.
int main(int argc, char** argv) {
  return wexo::bench::run_in_temporary_home(argc, argv, [] {
    wexo::teller::merchant_intel::ensure_loaded();
    benchmark::DoNotOptimize(wexo::teller::analytics::detect_recurring(ledger_of(200000).values));
    benchmark::DoNotOptimize(wexo::teller::simulator::detect_income_streams(ledger_of(200000).values, {}));
  });
}
