// Timings of the transaction analytics over generated ledgers: the merchant
// key per description, the monthly summaries, the sankey (alone and through
// the store, computed and cached) and the anomaly detector. Each group runs
// at 25,000, 50,000, 100,000 and 200,000 transactions and reports its fitted
// complexity.
//
//   build-analytics-rel/bench/analytics_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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
using wexo::teller::CachedTransaction;
using wexo::teller::TxIntelligence;

constexpr const char* kLayouts[] = {
    "SQ *%s %d",          "%s #%d SAN FRANCISCO CA", "TST* %s %d",        "%s DES:PAYMENT ID:XX%d INDN:J DOE CO ID:9",
    "CHECKCARD 0115 %s %d", "PAYPAL *%s %d",           "%s.COM/BILL %d WA", "POS DEBIT %s 2024-01-%02d",
};
constexpr const char* kNames[] = {"BLUE BOTTLE", "WHOLE FOODS", "NETFLIX", "SHELL OIL", "TARGET", "ACME UTILITIES",
                                  "JOE'S DINER", "AMZN MKTP", "CITY WATER", "TRADER JOES", "HULUPLUSX", "STARBUCKS"};
constexpr const char* kCategories[] = {"Food & Dining", "Groceries", "Shopping", "Entertainment", "Transportation",
                                       "Utilities & Phone", "Housing", "Income", "Transfers & Fees", "Travel"};

struct Ledger {
  std::vector<CachedTransaction> txs;  // newest first, like the store's loader
  wexo::teller::finance::IntelligenceMap intelligence;
  std::vector<json> values;  // the same as analytics transaction values
  wexo::teller::AccountTypes accounts = {{"chk", "depository"}, {"card", "credit"}};
};

constexpr std::chrono::sys_days kNewest{std::chrono::year(2025) / std::chrono::June / 28};

// `count` transactions over 18 months, about 3,000 distinct merchants.
Ledger make_ledger(int count) {
  Ledger ledger;
  ledger.txs.reserve(count);
  char text[128];
  for (int i = 0; i < count; ++i) {
    CachedTransaction tx;
    tx.id = "tx";
    tx.id += std::to_string(i);  // not "tx" + ...: g++ 12 warns falsely (-Wrestrict) on that form
    tx.account_id = i % 3 == 0 ? "card" : "chk";
    // Spread evenly over 540 days back from 2025-06-28, newest first.
    const std::chrono::year_month_day date{kNewest - std::chrono::days(static_cast<long long>(i) * 540 / count)};
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    tx.date = text;
    std::snprintf(text, sizeof text, "%s%d.%02d", i % 7 == 0 ? "" : "-", 1 + i % 300, i % 100);
    tx.amount = text;
    std::snprintf(text, sizeof text, kLayouts[i % 8], kNames[i % 12], i % 257);
    tx.description = text;
    tx.counterparty = i % 5 == 0 ? kNames[(i / 5) % 12] : "";
    tx.tx_type = i % 11 == 0 ? "transfer" : "card_payment";
    tx.status = "posted";
    if (i % 10 != 0) {
      tx.category = kCategories[i % 10];
      ledger.intelligence[tx.id] = {tx.id, i % 7 == 0 ? "income" : "expense", "", tx.category, "Sub"};
    } else {
      tx.category = "Uncategorized";
    }
    ledger.values.push_back({{"id", tx.id}, {"amount", tx.amount}, {"date", tx.date}, {"description", tx.description},
                             {"tx_type", tx.tx_type}, {"account_type", tx.account_id == "card" ? "credit" : "depository"}});
    ledger.txs.push_back(std::move(tx));
  }
  return ledger;
}

const Ledger& ledger_of(int count) {
  static std::map<int, Ledger>* ledgers = new std::map<int, Ledger>();  // lives until the process ends
  auto it = ledgers->find(count);
  if (it == ledgers->end()) it = ledgers->emplace(count, make_ledger(count)).first;
  return it->second;
}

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
    const Ledger& ledger = ledger_of(100000);
    wexo::teller::cache::upsert_transactions(ledger.txs);
    std::vector<TxIntelligence> records;
    for (const auto& [id, record] : ledger.intelligence) records.push_back(record);
    wexo::teller::cache::save_tx_intelligence(records);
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
