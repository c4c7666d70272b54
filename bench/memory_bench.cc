// Peak resident memory (VmHWM) of the analyses over a store of generated
// transactions, beside the size of the database file.
//
// One child process stores the analytics benchmarks' ledger; then, for each
// malloc setting (glibc's default of one arena per thread, and the two
// arenas that the program sets at the start of main) and for each form of
// the analyses (today's, and the former one that read every stored
// transaction and every classification), a fresh child runs the same calls
// on the program's own worker pool (host::Runtime) and reports its peak.
// A round asks for the cold sankey of two years and of six months and for
// the anomaly insights, either one call at a time (each lands on another
// worker, as the page's calls do) or all of them at once; each way is
// measured in a child of its own. First, a child starts the runtime and opens
// the store without any analysis: the process's own floor.
//
//   build/bench/memory_bench [transactions, default 100000] [rounds, default 2]
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "config/data_dir.h"
#include "former_analyses.h"
#include "host/runtime.h"
#include "teller/anomalies/insights.h"
#include "teller/cache/connection.h"
#include "teller/sankey.h"

namespace {

constexpr const char* kPeriods[] = {"2024", "2025", "2025-01", "2025-02", "2025-03", "2025-04", "2025-05", "2025-06"};

// The VmHWM line of /proc/self/status in kB, or -1.
long peak_resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Runs `body` in a child process and gives the number it writes back, or -1.
long in_child(const std::function<long()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    const long value = body();
    const bool written = write(pipe_ends[1], &value, sizeof value) == sizeof value;
    _exit(written ? 0 : 1);
  }
  close(pipe_ends[1]);
  long value = -1;
  if (pid < 0 || read(pipe_ends[0], &value, sizeof value) != sizeof value) value = -1;
  close(pipe_ends[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return value;
}

long seed_store(int transactions) {
  wexo::bench::store_ledger(wexo::bench::make_ledger(transactions));
  auto conn = wexo::teller::cache::db();
  // Everything into the database file itself, so that its size is the data's.
  return conn && (*conn)->exec("PRAGMA wal_checkpoint(TRUNCATE)") ? 0 : -1;
}

// The calls of one round, today's form or the former one.
std::vector<std::function<void()>> round_calls(bool former, int& option) {
  std::vector<std::function<void()>> calls;
  const wexo::teller::AccountTypes accounts = wexo::bench::Ledger{}.accounts;
  for (const char* period : kPeriods) {
    if (former) {
      calls.push_back([period, accounts] { (void)wexo::bench::former_sankey(period, accounts); });
    } else {
      // Other options on every call: the cache never answers.
      calls.push_back([period, round = ++option] { (void)wexo::teller::sankey::build_sankey(period, {{"round", round}}); });
    }
  }
  if (former) {
    calls.push_back([] { (void)wexo::bench::former_anomalies(); });
  } else {
    calls.push_back([] { (void)wexo::teller::anomalies::anomaly_insights(8); });
  }
  return calls;
}

std::future<void> spawn(wexo::host::Runtime& runtime, const std::function<void()>& call) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  runtime.spawn([call, done] {
    call();
    done->set_value();
  });
  return finished;
}

// The peak of `rounds` rounds of the calls, made one at a time or all at once.
long analyses_peak(int arenas, bool former, bool at_once, int rounds) {
  if (arenas > 0) mallopt(M_ARENA_MAX, arenas);
  wexo::host::Runtime runtime;
  int option = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::future<void>> running;
    for (const auto& call : round_calls(former, option)) {
      running.push_back(spawn(runtime, call));
      if (!at_once) running.back().wait();
    }
    for (auto& finished : running) finished.wait();
  }
  return peak_resident_kb();
}

// The peak of the process without any analysis: the runtime started and the
// store opened on one of its workers, the floor under every figure above.
long baseline_peak() {
  mallopt(M_ARENA_MAX, 2);
  wexo::host::Runtime runtime;
  spawn(runtime, [] { (void)wexo::teller::cache::db(); }).wait();
  return peak_resident_kb();
}

}  // namespace

int main(int argc, char** argv) {
  const int transactions = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
  std::string home = (std::filesystem::temp_directory_path() / "wexo-memory-bench-XXXXXX").string();
  if (!mkdtemp(home.data())) return 1;
  setenv("HOME", home.c_str(), 1);
  unsetenv("USERPROFILE");

  int failed = in_child([transactions] { return seed_store(transactions); }) != 0;
  const auto database = wexo::config::resolve_data_dir_path() / "teller_cache.db";
  std::error_code error;
  const double database_mb = static_cast<double>(std::filesystem::file_size(database, error)) / (1024 * 1024);
  failed |= error ? 1 : 0;
  std::printf("transactions %d, rounds %d, database file %.1f MB\n", transactions, rounds, database_mb);

  const long baseline_kb = in_child(baseline_peak);
  failed |= baseline_kb < 0 ? 1 : 0;
  std::printf("%-51s peak resident %7.1f MB = %5.2f x the database file\n", "no analysis (runtime and store open, 2 arenas)",
              static_cast<double>(baseline_kb) / 1024, static_cast<double>(baseline_kb) / 1024 / database_mb);

  struct Setting {
    const char* name;
    int arenas;  // 0: glibc's default
    bool former;
  };
  const Setting settings[] = {
      {"analyses, 2 arenas (the program)", 2, false},
      {"analyses, default arenas", 0, false},
      {"former analyses, 2 arenas", 2, true},
      {"former analyses, default arenas", 0, true},
  };
  for (const Setting& s : settings) {
    for (const bool at_once : {false, true}) {
      const long kb = in_child([&] { return analyses_peak(s.arenas, s.former, at_once, rounds); });
      failed |= kb < 0 ? 1 : 0;
      const double mb = static_cast<double>(kb) / 1024;
      std::printf("%-34s %-16s peak resident %7.1f MB = %5.2f x the database file\n", s.name,
                  at_once ? "all at once" : "one at a time", mb, mb / database_mb);
    }
  }
  std::filesystem::remove_all(home, error);
  return failed;
}
