// Smart analysis over 50,000 stored transactions without any model call
// (no model is set up), in one run:
//
//   smart_analysis_bench [rows, default 50000] [repeats, default 5]
//
// Stores the analytics benchmarks' ledger (two accounts, nine in ten
// transactions classified) in a temporary HOME and times: the first run,
// which categorises the unclassified tenth locally and corrects the stored
// subtypes; the full run once nothing is left to write (the analysis cache
// emptied before each), best of <repeats>; and the cached answer, best of
// <repeats>. Goals: a full run under 2 s, the cached answer under 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench_ledger.h"
#include "support/temp_dir.h"
#include "teller/cache/connection.h"
#include "teller/smart/analysis_run.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(const std::function<void()>& run) {
  const auto started = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - started).count();
}

double best_of(int repeats, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) best = std::min(best, seconds_of(run));
  return best;
}

void analyse(std::size_t* classified = nullptr) {
  auto result = wexo::teller::smart::smart_analyze();
  if (!result) {
    std::fprintf(stderr, "smart analysis failed: %s\n", result.error().c_str());
    std::exit(1);
  }
  if (classified) *classified = (*result)["summary"]["new_transactions_classified"].get<std::size_t>();
}

void empty_analysis_cache() {
  auto conn = wexo::teller::cache::db();
  if (!conn || !(*conn)->exec("DELETE FROM cached_analysis")) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  const wexo::testing::TempDir home("wexo-bench-home-");
  if (home.path().empty()) return 1;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("USERPROFILE");
  wexo::bench::store_ledger(wexo::bench::ledger_of(rows));

  std::size_t first_classified = 0;
  const double first = seconds_of([&] { analyse(&first_classified); });
  std::size_t settled_classified = 0;
  analyse(&settled_classified);  // settles: the run after the first one writes nothing
  const double full = best_of(repeats, [] {
    empty_analysis_cache();
    analyse();
  });
  analyse();
  const double cached = best_of(repeats, [] { analyse(); });

  std::printf("stored transactions:               %d\n", rows);
  std::printf("first run (classifies %zu):      %.4f s\n", first_classified, first);
  std::printf("full run, nothing to write (%zu): %.4f s  goal < 2 s\n", settled_classified, full);
  std::printf("cached answer:                     %.4f s  goal < 0.05 s\n", cached);
  return 0;
}
