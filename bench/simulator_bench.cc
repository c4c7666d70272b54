// Timings of the cash-flow simulator over the generated ledger of the
// analytics benchmarks (bench_ledger.h) at 100,000 transactions.
//
// First, before anything is kept, the what-if and scenario commands as a
// person meets them right after a write (after_write.h: best of 3, each
// right after one transaction is stored, the answer's text included, the
// balances from a manual cash account, at the ledger's newest day) beside
// the sqlite3 shell printing the rows they read (every stored transaction
// with its category) as JSON; the goal is a ratio of at most 2.
//
// Then the 365-day forecast from the transaction records and from the
// transaction values (spending profile, income streams, recurring charges
// and the day loop), and the same preceded by reading the stored history as
// the forecast command does (the store's kept list and the records),
// without the bank's balances: with the store unchanged since the last
// command, and after a write.
//
//   build-rel/bench/simulator_bench [--benchmark_filter=...]
//   (--benchmark_filter=none: the commands alone)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <type_traits>
#include <vector>

#include "after_write.h"
#include "bench_ledger.h"
#include "config/data_dir.h"
#include "run_in_temporary_home.h"
#include "sqlite3_shell.h"
#include "teller/cache/manual_accounts.h"
#include "teller/cache/edits.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/store.h"
#include "teller/simulator/forecast.h"
#include "teller/simulator/input.h"
#include "teller/simulator/service.h"

namespace {

namespace simulator = wexo::teller::simulator;
using wexo::json;

constexpr int kTransactions = 100000;

// The ledger's last day, so that its history is the recent past.
simulator::SimulatorContext ledger_context() {
  return {std::chrono::year_month_day(wexo::bench::ledger_detail::kNewest), "2025-06-28T12:00:00",
          [](std::string_view key) { return wexo::teller::merchant_intel::lookup(key); }};
}

std::vector<wexo::teller::TellerEnrollment> ledger_enrollments() {
  wexo::teller::TellerEnrollment enrollment{"enr", "Bench Bank", "", {}};
  for (const auto& [id, type] : wexo::bench::ledger_of(kTransactions).accounts) {
    enrollment.accounts.push_back({id, id, "0000", type, "", ""});
  }
  return {enrollment};
}

const simulator::AccountsById& ledger_accounts() {
  static const simulator::AccountsById accounts = simulator::accounts_by_id(ledger_enrollments());
  return accounts;
}

const std::vector<wexo::teller::finance::TxRecord>& ledger_records() {
  static const std::vector<wexo::teller::finance::TxRecord> records =
      simulator::tx_records(wexo::bench::ledger_of(kTransactions).txs, ledger_accounts());
  return records;
}

const std::vector<json>& ledger_values() {
  static const std::vector<json> values = simulator::tx_values(ledger_records());
  return values;
}

const std::vector<wexo::teller::AccountBalance> kBalances = {{"chk", 12000}, {"card", -800}};
const std::vector<simulator::FinancialSignal> kNoSignals;
const wexo::teller::finance::IncomeOverrides kNoTokens;

// Over the records, as the forecast commands read the history.
void BM_Forecast365(benchmark::State& state) {
  const simulator::SimulatorContext context = ledger_context();
  const simulator::RecordForecastInputs inputs{ledger_records(), kBalances, kNoSignals, kNoTokens};
  for (auto _ : state) benchmark::DoNotOptimize(simulator::build_forecast(inputs, 365, context));
  state.SetItemsProcessed(state.iterations() * kTransactions);
}

// Over the transaction values, as the what-if command reads the history.
void BM_Forecast365OverValues(benchmark::State& state) {
  const simulator::SimulatorContext context = ledger_context();
  const simulator::ForecastInputs inputs{ledger_values(), kBalances, kNoSignals, kNoTokens};
  for (auto _ : state) benchmark::DoNotOptimize(simulator::build_forecast(inputs, 365, context));
  state.SetItemsProcessed(state.iterations() * kTransactions);
}

// `write_first`: a write that the store's version counts (an exclusion
// mark set to its own value) before each run, outside the timing, so that
// the stored transactions are read anew.
void load_and_forecast(benchmark::State& state, bool write_first) {
  const simulator::SimulatorContext context = ledger_context();
  const wexo::teller::CachedTransaction& first = wexo::bench::ledger_of(kTransactions).txs.front();
  for (auto _ : state) {
    if (write_first) {
      state.PauseTiming();
      const wexo::Status written = wexo::teller::cache::set_excluded({first.id}, first.excluded ? 1 : 0);
      state.ResumeTiming();
      if (!written) {
        state.SkipWithError(written.error().c_str());
        return;
      }
    }
    auto history = simulator::load_history();
    if (!history) {
      state.SkipWithError(history.error().c_str());
      return;
    }
    const simulator::RecordForecastInputs inputs{history->transactions, kBalances, kNoSignals,
                                                 history->manual_income_tokens};
    benchmark::DoNotOptimize(simulator::build_forecast(inputs, 365, context));
  }
  state.SetItemsProcessed(state.iterations() * kTransactions);
}

void BM_LoadStoredHistoryAndForecast365(benchmark::State& state) { load_and_forecast(state, false); }
void BM_LoadStoredHistoryAndForecast365AfterWrite(benchmark::State& state) { load_and_forecast(state, true); }

void BM_LoadStoredHistory(benchmark::State& state) {
  for (auto _ : state) {
    auto history = simulator::load_history();
    if (!history) {
      state.SkipWithError(history.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(history);
  }
  state.SetItemsProcessed(state.iterations() * kTransactions);
}

BENCHMARK(BM_Forecast365)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Forecast365OverValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStoredHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStoredHistoryAndForecast365)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStoredHistoryAndForecast365AfterWrite)->Unit(benchmark::kMillisecond);

// Every stored transaction with its category, as the simulator's history
// reads them.
constexpr const char* kHistorySql =
    "SELECT t.id, t.account_id, t.amount, t.date, t.description, t.counterparty, t.tx_type, t.status, t.excluded, "
    "t.merchant_override, t.source_type, t.import_job_id, COALESCE(NULLIF(i.category, ''), 'Uncategorized') AS "
    "category FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id ORDER BY t.date DESC";

// A command's answer as the program sends it: its JSON text (the value's,
// or the text that the command wrote itself).
template <class Answer>
void answer_text(const wexo::Result<Answer>& answer) {
  if (!answer) {
    std::fprintf(stderr, "command failed: %s\n", answer.error().c_str());
    std::exit(1);
  }
  if constexpr (std::is_same_v<Answer, json>) {
    benchmark::DoNotOptimize(answer->dump());
  } else {
    benchmark::DoNotOptimize(answer->size());
  }
}

void time_commands_after_a_write() {
  constexpr int kRepeats = 3;
  // Without a linked bank the balances are the manual cash accounts'.
  if (!wexo::teller::cache::upsert_manual_account(
          {{"account_id", "cash"}, {"name", "Cash"}, {"account_kind", "asset_cash"}, {"current_value", 11200.0}})) {
    std::exit(1);
  }
  const simulator::SimulatorContext context = ledger_context();
  const json cancel = {{"scenario_type", "CancelSubscription"}, {"merchant", "NETFLIX"}};
  json forward = cancel, backward = cancel;
  forward["direction"] = "Forward";
  backward["direction"] = "Backward";
  const json reduce = {{"direction", "Forward"}, {"scenario_type", "ReduceSpending"}, {"amount", 30}};

  const double sql = wexo::bench::best_of(kRepeats, [] {
    wexo::bench::sqlite3_json(wexo::config::resolve_data_dir_path() / "teller_cache.db", kHistorySql);
  });
  std::printf("stored transactions %d, after a write, best of %d (sql: the stored rows with their categories)\n",
              kTransactions, kRepeats);
  const auto row = [&](const char* label, const auto& command) {
    wexo::bench::print_beside_sql(label, wexo::bench::best_after_write(kRepeats, [&] { answer_text(command()); }),
                                  sql);
  };
  row("what-if forward (cancel)", [&] { return simulator::what_if_now(forward, context); });
  row("what-if forward (reduce 30%)", [&] { return simulator::what_if_now(reduce, context); });
  row("scenarios", [&] { return simulator::scenarios_now(context); });
  row("what-if backward (cancel)", [&] { return simulator::what_if_now(backward, context); });
  std::printf("goal: ratio at most 2\n");
}

}  // namespace

// The merchant store is loaded, as in a running program, and the ledger
// stored in the temporary data directory. The commands are timed first,
// before anything is kept; then, for the forecast's benchmarks, the
// merchant memo is warmed and the store's list read once and kept.
int main(int argc, char** argv) {
  return wexo::bench::run_in_temporary_home(argc, argv, [] {
    wexo::teller::merchant_intel::ensure_loaded();
    wexo::bench::store_ledger(wexo::bench::ledger_of(kTransactions));
    time_commands_after_a_write();
    benchmark::DoNotOptimize(simulator::build_forecast(
        simulator::RecordForecastInputs{ledger_records(), kBalances, kNoSignals, kNoTokens}, 365, ledger_context()));
    ledger_values();
    // The store's list is kept from here on, as after any earlier command.
    benchmark::DoNotOptimize(simulator::load_history());
  });
}
