// Smart analysis over stored transactions without any model call (no model
// is set up), beside the sqlite3 shell reading the rows it reads:
//
//   smart_analysis_bench [rows, default 100000] [pairs, default 7]
//
// In a fresh store in a temporary HOME:
// - right after an import: the analytics benchmarks' ledger (two accounts)
//   stored without any classification, as an import leaves it, and the
//   first ask timed: it categorises every transaction locally and stores
//   the classifications, the snapshot and the result (goal: at most 3 s).
//   The ask right after it must be answered from the cache.
// - cold, right after a write: before each ask one more transaction is
//   stored, so the cache misses and the run is a full one (it categorises
//   that one transaction); nothing is kept from an earlier ask but the
//   loaded merchant store. Each ask is paired with one run of the shell
//   printing every transaction with its classification and account as
//   JSON; the ratio of the medians is the goal (at most 2).
// Memory: the peak resident size over the asks (VmHWM, reset once the
// ledger is stored; the shell's own process is not counted) beside the
// database file, with the program's malloc settings and its return of free
// memory after every command.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "host/free_memory.h"
#include "process_memory.h"
#include "sqlite3_shell.h"
#include "support/temp_dir.h"
#include "teller/cache/connection.h"
#include "teller/smart/analysis_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using wexo::bench::reset_peak;

// A /proc/self/status line's value in MB ("VmHWM:", "VmRSS:"), or -1.
double status_mb(const char* name) {
  const long kb = wexo::bench::status_kb(name);
  return kb < 0 ? -1 : static_cast<double>(kb) / 1024;
}

constexpr const char* kSameRowsSql =
    "SELECT t.id, t.account_id, t.amount, t.date, t.description, t.counterparty, t.tx_type, t.status, "
    "COALESCE(NULLIF(i.category, ''), 'Uncategorized') AS category, i.tx_type AS kind, i.tx_subtype, "
    "i.subcategory, a.name, a.last_four, a.account_type, a.institution FROM transactions t "
    "LEFT JOIN transaction_intelligence i ON i.tx_id = t.id LEFT JOIN cached_accounts a ON a.id = t.account_id "
    "ORDER BY t.date DESC";

double seconds_of(const std::function<void()>& run) {
  const auto started = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - started).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::size_t answer_bytes = 0;  // of the last ask, as the page receives it

// The new classifications of one ask: 0 for an answer from the cache that
// a run without writes stored, the run's count for the one that wrote.
std::size_t analyse() {
  auto result = wexo::teller::smart::smart_analyze();
  if (!result) {
    std::fprintf(stderr, "smart analysis failed: %s\n", result.error().c_str());
    std::exit(1);
  }
  const std::size_t classified = (*result)["summary"]["new_transactions_classified"].get<std::size_t>();
  answer_bytes = result->dump().size();
  result = wexo::json();
  wexo::host::give_back_free_memory();  // as the program does after every command
  return classified;
}

void exec(const char* sql) {
  auto conn = wexo::teller::cache::db();
  if (!conn || !(*conn)->exec(sql)) std::exit(1);
}

// Stores one more transaction, so that nothing kept from before answers.
void write_one(int& written) {
  wexo::teller::CachedTransaction tx = wexo::bench::make_ledger(1).txs.front();
  tx.id = "bench-write-" + std::to_string(++written);
  if (!wexo::teller::cache::upsert_transactions({tx}).empty()) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  wexo::host::configure_malloc();  // as the program's main does
  std::printf("stored transactions: %d, pairs: %d\n", rows, pairs);
  const wexo::testing::TempDir home("wexo-bench-home-");
  if (home.path().empty()) return 1;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("USERPROFILE");
  wexo::bench::Ledger ledger = wexo::bench::make_ledger(rows);
  ledger.intelligence.clear();
  wexo::bench::store_ledger(ledger);
  ledger = {};
  exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const std::filesystem::path db = home.path() / ".wexo" / "teller_cache.db";
  const double db_mb = static_cast<double>(std::filesystem::file_size(db)) / (1024 * 1024);
  wexo::host::give_back_free_memory();
  const double before_mb = status_mb("VmRSS:");
  reset_peak();

  std::size_t classified = 0;
  const double first = seconds_of([&] { classified = analyse(); });
  std::size_t again = 0;
  const double second = seconds_of([&] { again = analyse(); });
  std::printf("first run after an import (classifies %zu): %.3f s  goal <= 3 s\n", classified, first);
  std::printf("the ask right after it: %.3f s, %s\n", second,
              again == classified && second < first / 4 ? "answered from the cache" : "RAN AGAIN");

  const double first_peak_mb = status_mb("VmHWM:");
  reset_peak();
  std::vector<double> wexo, shell;
  int written = 0;
  for (int i = 0; i < pairs; ++i) {
    write_one(written);
    wexo.push_back(seconds_of([] { analyse(); }));
    shell.push_back(seconds_of([&] { wexo::bench::sqlite3_json(db, kSameRowsSql); }));
  }
  const double w = median(wexo);
  const double s = median(shell);
  std::printf("cold, right after a write: Wexo %.3f s (%.3f-%.3f), its SQL in sqlite3 %.3f s (%.3f-%.3f), "
              "ratio %.2f  goal <= 2\n",
              w, *std::min_element(wexo.begin(), wexo.end()), *std::max_element(wexo.begin(), wexo.end()), s,
              *std::min_element(shell.begin(), shell.end()), *std::max_element(shell.begin(), shell.end()), w / s);
  const double cold_peak_mb = status_mb("VmHWM:");
  std::printf("answer: %.1f KB\n", static_cast<double>(answer_bytes) / 1024);
  std::printf("memory: resident %.1f MB before the first ask; peak %.1f MB over the first run (%.2f x the database "
              "file of %.1f MB), %.1f MB over the cold asks (%.2f x); %.1f MB resident after\n",
              before_mb, first_peak_mb, first_peak_mb / db_mb, db_mb, cold_peak_mb, cold_peak_mb / db_mb,
              status_mb("VmRSS:"));
  return 0;
}
