// The bulk edit of 10,000 stored transactions in one call, beside a plain
// update of the same rows (one prepared UPDATE per id, as the store's edits
// run, and one UPDATE over the whole table). The ledger grows by 10,000 rows
// (20,000 with a category) per bulk iteration, as it does in use.
//
//   build/bench/bulk_edit_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_ledger.h"
#include "common/json.h"
#include "run_in_temporary_home.h"
#include "teller/cache/connection.h"
#include "teller/cache/tags.h"
#include "teller/edits/bulk_edit.h"

namespace {

using wexo::json;

constexpr int kTransactions = 10000;

json all_ids() {
  json ids = json::array();
  for (const auto& tx : wexo::bench::ledger_of(kTransactions).txs) ids.push_back(tx.id);
  return ids;
}

void run_bulk_edit(benchmark::State& state, const json& operations_on, const json& operations_off) {
  const json ids = all_ids();
  bool on = true;
  for (auto _ : state) {
    const json answer = wexo::teller::transaction_edits::bulk_edit(
        {{"tx_ids", ids}, {"operations", on ? operations_on : operations_off}});
    if (answer["ok"] != true || answer["affected"] != kTransactions) state.SkipWithError(answer.dump().c_str());
    on = !on;
  }
  state.SetItemsProcessed(state.iterations() * kTransactions);
}

// The exclusion flag only: one change and the "bulk_edit" ledger rows.
void BM_BulkEditExclusion(benchmark::State& state) {
  run_bulk_edit(state, {{"excluded", true}}, {{"excluded", false}});
}

// Every kind of change at once, the category with its own ledger rows.
void BM_BulkEditEveryChange(benchmark::State& state) {
  run_bulk_edit(state,
                {{"category", "Food"}, {"subcategory", "Cafe"}, {"tags_add", {"g1"}}, {"excluded", true},
                 {"merchant_override", "Corner"}},
                {{"category", "Home"}, {"tags_remove", {"g1"}}, {"excluded", false}, {"merchant_override", ""}});
}

// The selection by an empty filter: the query over all rows first.
void BM_BulkEditByFilter(benchmark::State& state) {
  bool on = true;
  for (auto _ : state) {
    const json answer = wexo::teller::transaction_edits::bulk_edit({{"operations", {{"excluded", on}}}});
    if (answer["affected"] != kTransactions) state.SkipWithError(answer.dump().c_str());
    on = !on;
  }
  state.SetItemsProcessed(state.iterations() * kTransactions);
}

// Reference: the same flag on the same rows, one prepared UPDATE run per id
// under one hold of the lock, without ledger rows.
void BM_PlainUpdatePerId(benchmark::State& state) {
  const auto& txs = wexo::bench::ledger_of(kTransactions).txs;
  int flag = 1;
  for (auto _ : state) {
    auto conn = wexo::teller::cache::db();
    auto stmt = (*conn)->prepare("UPDATE transactions SET excluded = ?2 WHERE id = ?1");
    for (const auto& tx : txs) {
      if (!stmt->run_with({tx.id, flag})) state.SkipWithError("update failed");
    }
    flag = 1 - flag;
  }
  state.SetItemsProcessed(state.iterations() * kTransactions);
}

// Reference: one UPDATE statement over the whole table.
void BM_PlainUpdateOneStatement(benchmark::State& state) {
  int flag = 1;
  for (auto _ : state) {
    auto conn = wexo::teller::cache::db();
    const std::string sql = "UPDATE transactions SET excluded = " + std::to_string(flag);
    if (!(*conn)->exec(sql.c_str())) state.SkipWithError("update failed");
    flag = 1 - flag;
  }
  state.SetItemsProcessed(state.iterations() * kTransactions);
}

BENCHMARK(BM_BulkEditExclusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkEditEveryChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkEditByFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUpdatePerId)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUpdateOneStatement)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return wexo::bench::run_in_temporary_home(argc, argv, [] {
    wexo::bench::store_ledger(wexo::bench::ledger_of(kTransactions));
    (void)wexo::teller::cache::create_tag("g1", "Bench", "#111111");
  });
}
