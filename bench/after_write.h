// Timings of commands the way a person meets them after an import, a sync
// or an edit: each run right after one transaction is stored, so that no
// list or answer kept from before serves it, beside the sqlite3 shell
// (sqlite3_shell.h) reading the rows that the command reads.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_ledger.h"
#include "support/temp_dir.h"
#include "teller/cache/transactions.h"

namespace wexo::bench {

// Makes `home` the HOME of this process (no USERPROFILE), stores the
// ledger of `rows` transactions there and answers the database file's path.
// Ends the program when the sqlite3 shell is missing or `home` was not made.
inline std::filesystem::path store_ledger_at_home(const testing::TempDir& home, int rows) {
  if (std::system("command -v sqlite3 >/dev/null") != 0) {
    std::fprintf(stderr, "the sqlite3 shell is missing (scripts/packages.sh)\n");
    std::exit(1);
  }
  if (home.path().empty()) std::exit(1);
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("USERPROFILE");
  store_ledger(ledger_of(rows));
  return home.path() / ".wexo" / "teller_cache.db";
}

// Stores one more transaction (a new id each call, dated the ledger's
// newest day), so that nothing kept from before answers. Ends the program
// when the store refuses it.
inline void write_one_transaction() {
  static int written = 0;
  teller::CachedTransaction tx = make_ledger(1).txs.front();
  tx.id = "bench-write-" + std::to_string(++written);
  if (!teller::cache::upsert_transactions({tx}).empty()) {
    std::fprintf(stderr, "the store refused a transaction\n");
    std::exit(1);
  }
}

// The shortest of `repeats` runs of `run`, in seconds.
inline double best_of(int repeats, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto started = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  return best;
}

// The shortest of `repeats` runs of `run`, each right after a write (the
// write not timed).
inline double best_after_write(int repeats, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    write_one_transaction();
    best = std::min(best, best_of(1, run));
  }
  return best;
}

// One line of a command beside its SQL: both times and their ratio.
inline void print_beside_sql(const char* label, double wexo_seconds, double sql_seconds) {
  std::printf("%-34s %9.3f s   sql %7.3f s   ratio %5.2f\n", label, wexo_seconds, sql_seconds,
              wexo_seconds / sql_seconds);
}

}  // namespace wexo::bench
