// Timings of the suspicious-charge, fee, spending, price-hike and drip
// detectors over the generated ledger of bench_ledger.h (100,000 and 200,000
// transactions, for the growth from n to 2n), each beside the reference: a
// plain pass that reads every row's spending amount. The counter
// "x_plain_pass" is a detector's time per call over the reference's time per
// pass at the same size, measured in the same run.
//
//   build/bench/detectors_fees_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "common/json.h"
#include "teller/detectors/drip_spending.h"
#include "teller/detectors/fees.h"
#include "teller/detectors/price_hikes.h"
#include "teller/detectors/spending.h"
#include "teller/detectors/suspicious.h"
#include "teller/finance/categories.h"
#include "teller/finance/sign_rules.h"

namespace {

using wexo::json;
using Clock = std::chrono::steady_clock;

// The ledger's analytics values with what the detectors also read: the
// classification's category, the status, and every 97th row a bank service
// charge, so that the fee report has items to order.
const std::vector<json>& values_of(int count) {
  static std::map<int, std::vector<json>>* made = new std::map<int, std::vector<json>>();  // lives until exit
  auto it = made->find(count);
  if (it != made->end()) return it->second;
  const wexo::bench::Ledger& ledger = wexo::bench::ledger_of(count);
  std::vector<json> values = ledger.values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    json& tx = values[i];
    tx["category"] = wexo::teller::finance::resolve_category(ledger.intelligence, tx["id"].get<std::string>());
    tx["status"] = "posted";
    tx["account_id"] = ledger.txs[i].account_id;
    if (i % 97 == 0) tx["tx_type"] = "service_charge";
  }
  return made->emplace(count, std::move(values)).first->second;
}

double plain_pass(const std::vector<json>& values) {
  double sum = 0;
  for (const json& tx : values) sum += wexo::teller::finance::spending_amount(tx).value_or(0);
  return sum;
}

// Seconds per plain pass over `values`, the best of a few.
double plain_pass_seconds(const std::vector<json>& values) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(plain_pass(values));
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

template <typename Detector>
void run(benchmark::State& state, Detector detector) {
  const std::vector<json>& values = values_of(static_cast<int>(state.range(0)));
  const double reference = plain_pass_seconds(values);
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(detector(values));
  const double per_call = std::chrono::duration<double>(Clock::now() - start).count() /
                          static_cast<double>(state.iterations());
  state.counters["x_plain_pass"] = per_call / reference;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_PlainPass(benchmark::State& state) {
  run(state, [](const std::vector<json>& v) { return plain_pass(v); });
}
void BM_DetectSuspicious(benchmark::State& state) { run(state, wexo::teller::analytics::detect_suspicious); }
void BM_DetectFees(benchmark::State& state) { run(state, wexo::teller::analytics::detect_fees); }
void BM_AnalyzeSpending(benchmark::State& state) {
  run(state, [](const std::vector<json>& v) { return wexo::teller::analytics::analyze_spending(v); });
}
void BM_DetectPriceHikes(benchmark::State& state) { run(state, wexo::teller::analytics::detect_price_hikes); }
void BM_DetectDripSpending(benchmark::State& state) { run(state, wexo::teller::analytics::detect_drip_spending); }

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {100000, 200000}) b->Arg(n);
}

BENCHMARK(BM_PlainPass)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DetectSuspicious)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DetectFees)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AnalyzeSpending)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DetectPriceHikes)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DetectDripSpending)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
