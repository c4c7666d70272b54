// The cached dashboard's command right after a write, over 100,000 stored
// transactions, beside the sqlite3 shell printing the same rows as JSON
// (.mode json) from the same database file, in one run:
//
//   dashboard_cached_bench [rows, default 100000] [repeats, default 5]
//
// Stores the analytics benchmarks' ledger (two accounts, nine in ten
// transactions classified) in a temporary HOME, then times, best of
// <repeats>, each after a write of one transaction so that the kept text
// never answers (the case a person meets after an import, a sync or an
// edit): the whole reply's text as the command answers it
// (cached_dashboard_text), and the newest 200 rows alone
// (cached_dashboard_newest_text); beside the sqlite3 shell selecting the same
// rows (account, amount, category or "Uncategorized", date, description, id,
// status of every transaction of a stored account, newest first; and the
// first 200 of them) in JSON mode, its output read through a pipe. Prints
// each figure in seconds and the ratios to the shell; the goal is at most 2.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_ledger.h"
#include "sqlite3_shell.h"
#include "support/temp_dir.h"
#include "teller/cache/transactions.h"
#include "teller/dashboard/cached.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSameRowsSql =
    "SELECT t.account_id, t.amount, COALESCE(NULLIF(i.category, ''), 'Uncategorized') AS category, t.date, "
    "t.description, t.id, t.status FROM cached_accounts a JOIN transactions t ON t.account_id = a.id "
    "LEFT JOIN transaction_intelligence i ON i.tx_id = t.id ORDER BY t.date DESC";
constexpr const char* kNewestRowsSql = " LIMIT 200";

// Stores one more transaction, so that nothing kept from before answers.
void write_one(int& written) {
  wexo::teller::CachedTransaction tx = wexo::bench::make_ledger(1).txs.front();
  tx.id = "bench-write-" + std::to_string(++written);
  if (!wexo::teller::cache::upsert_transactions({tx}).empty()) std::exit(1);
}

double best_of(int repeats, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto started = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - started).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  if (std::system("command -v sqlite3 >/dev/null") != 0) {
    std::fprintf(stderr, "the sqlite3 shell is missing (scripts/packages.sh)\n");
    return 1;
  }
  const wexo::testing::TempDir home("wexo-bench-home-");
  if (home.path().empty()) return 1;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("USERPROFILE");

  wexo::bench::store_ledger(wexo::bench::ledger_of(rows));
  const std::filesystem::path db = home.path() / ".wexo" / "teller_cache.db";

  int written = 0;
  std::size_t text_bytes = 0;
  const double whole = best_of(repeats, [&] {
    write_one(written);
    auto text = wexo::teller::dashboard::cached_dashboard_text();
    if (!text) std::exit(1);
    text_bytes = (*text)->size();
  });
  std::size_t newest_bytes = 0;
  const double newest = best_of(repeats, [&] {
    write_one(written);
    auto text = wexo::teller::dashboard::cached_dashboard_newest_text(200);
    if (!text) std::exit(1);
    newest_bytes = text->size();
  });
  std::size_t shell_bytes = 0;
  const double shell = best_of(repeats, [&] { shell_bytes = wexo::bench::sqlite3_json(db, kSameRowsSql); });
  std::size_t shell_newest_bytes = 0;
  const double shell_newest =
      best_of(repeats, [&] { shell_newest_bytes = wexo::bench::sqlite3_json(db, std::string(kSameRowsSql) + kNewestRowsSql); });

  std::printf("stored transactions:                           %d\n", rows);
  std::printf("whole text after a write (%zu bytes):     %.4f s  ratio %.2f\n", text_bytes, whole, whole / shell);
  std::printf("sqlite3 .mode json, same rows (%zu bytes): %.4f s\n", shell_bytes, shell);
  std::printf("newest 200 after a write (%zu bytes):       %.4f s  ratio %.2f\n", newest_bytes, newest,
              newest / shell_newest);
  std::printf("sqlite3 .mode json, same 200 (%zu bytes):   %.4f s\n", shell_newest_bytes, shell_newest);
  std::printf("goal: ratio at most 2\n");
  return 0;
}
