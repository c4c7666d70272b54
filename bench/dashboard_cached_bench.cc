// The dashboards' commands right after a write, over 100,000 stored
// transactions, beside the sqlite3 shell printing the same rows as JSON
// (.mode json) from the same database file, in one run:
//
//   dashboard_cached_bench [rows, default 100000] [repeats, default 5]
//
// Stores the analytics benchmarks' ledger (two accounts, nine in ten
// transactions classified, its 540 days ending today) in a temporary HOME
// and runs the program's command table against a fake bank that answers at
// once. Times, best of
// <repeats>, each after a write of one transaction (the write itself not
// timed) so that nothing kept answers (the case a person meets after an
// import, a sync or an edit), each from the command's call until the HTTP
// response the program sends is made: the cached
// dashboard whole (`teller_get_dashboard_cached`), its newest 200 rows
// (`{"newest": 200}`), and the live dashboard (`teller_get_dashboard`; its
// first call, which writes back the categories it derives, is shown apart).
// Beside them the sqlite3 shell selects the same rows (account, amount,
// category or "Uncategorized", date, description, id, status of every
// transaction of a stored account, newest first; the first 200 of them; and
// for the live dashboard the counterparty too) in JSON mode, its output read
// through a pipe. Prints each figure in seconds and the ratios to the
// shell; the goal is at most 2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_ledger.h"
#include "command_run.h"
#include "host/free_memory.h"
#include "sqlite3_shell.h"
#include "support/fake_bank.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "teller/cache/transactions.h"

namespace {

using Clock = std::chrono::steady_clock;
using wexo::json;

constexpr const char* kCachedRowsSql =
    "SELECT t.account_id, t.amount, COALESCE(NULLIF(i.category, ''), 'Uncategorized') AS category, t.date, "
    "t.description, t.id, t.status FROM cached_accounts a JOIN transactions t ON t.account_id = a.id "
    "LEFT JOIN transaction_intelligence i ON i.tx_id = t.id ORDER BY t.date DESC";
constexpr const char* kNewestRowsSql = " LIMIT 200";
constexpr const char* kLiveRowsSql =
    "SELECT t.account_id, t.amount, COALESCE(NULLIF(i.category, ''), 'Uncategorized') AS category, "
    "t.counterparty AS counterparty_name, t.date, t.description, t.id, t.status FROM cached_accounts a "
    "JOIN transactions t ON t.account_id = a.id LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "
    "ORDER BY t.date DESC";

// Stores one more transaction, so that nothing kept from before answers.
void write_one(int& written) {
  wexo::teller::CachedTransaction tx = wexo::bench::make_ledger(1, wexo::bench::today()).txs.front();
  tx.id = "bench-write-" + std::to_string(++written);
  if (!wexo::teller::cache::upsert_transactions({tx}).empty()) std::exit(1);
}

double seconds_of(const std::function<void()>& run) {
  const auto started = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - started).count();
}

// The least of `repeats` runs of `timed`, which gives the seconds it timed.
double best_of(int repeats, const std::function<double()>& timed) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) best = std::min(best, timed());
  return best;
}

double best_of(int repeats, const std::function<void()>& run) {
  return best_of(repeats, std::function<double()>([&run] { return seconds_of(run); }));
}

}  // namespace

int main(int argc, char** argv) {
  wexo::host::configure_malloc();  // as the program's main does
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

  // The ledger's 540 days end today, as a person's do: the live dashboard's
  // bills pass then finds the bills it would, and detects over real rows.
  wexo::bench::store_ledger(wexo::bench::make_ledger(rows, wexo::bench::today()));
  const std::filesystem::path db = home.path() / ".wexo" / "teller_cache.db";
  wexo::testing::FakeBank bank;
  if (!wexo::bench::enroll_ledger_accounts(bank)) return 1;
  const wexo::host::AppHandle app = wexo::testing::make_test_app();

  int written = 0;
  // The command after a write, timed from its call until its response is
  // made (the write and the bank's script before it are not timed); a
  // failure ends the run.
  const auto after_a_write = [&](const char* command, const json& args, std::size_t& bytes) {
    return std::function<double()>([&, command, args] {
      write_one(written);
      wexo::bench::script_bank(bank);
      wexo::bench::Sent sent;
      const double seconds = seconds_of([&] { sent = wexo::bench::invoke_and_send(app, command, args); });
      if (!sent.ok) {
        std::fprintf(stderr, "%s failed: %s\n", command, sent.error.c_str());
        std::exit(1);
      }
      bytes = sent.bytes;
      return seconds;
    });
  };
  std::size_t whole_bytes = 0, newest_bytes = 0, live_bytes = 0;
  const double whole = best_of(repeats, after_a_write("teller_get_dashboard_cached", json::object(), whole_bytes));
  const double newest = best_of(repeats, after_a_write("teller_get_dashboard_cached", {{"newest", 200}}, newest_bytes));
  const double live_first = after_a_write("teller_get_dashboard", json::object(), live_bytes)();
  const double live = best_of(repeats, after_a_write("teller_get_dashboard", json::object(), live_bytes));
  wexo::testing::stop_test_app(app);

  std::size_t shell_bytes = 0, shell_newest_bytes = 0, shell_live_bytes = 0;
  const double shell = best_of(repeats, [&] { shell_bytes = wexo::bench::sqlite3_json(db, kCachedRowsSql); });
  const double shell_newest = best_of(repeats, [&] {
    shell_newest_bytes = wexo::bench::sqlite3_json(db, std::string(kCachedRowsSql) + kNewestRowsSql);
  });
  const double shell_live = best_of(repeats, [&] { shell_live_bytes = wexo::bench::sqlite3_json(db, kLiveRowsSql); });

  std::printf("stored transactions:                                 %d\n", rows);
  std::printf("cached, whole, after a write (%zu bytes):       %.4f s  ratio %.2f\n", whole_bytes, whole,
              whole / shell);
  std::printf("  sqlite3 .mode json, same rows (%zu bytes):    %.4f s\n", shell_bytes, shell);
  std::printf("cached, newest 200, after a write (%zu bytes):    %.4f s  ratio %.2f\n", newest_bytes, newest,
              newest / shell_newest);
  std::printf("  sqlite3 .mode json, same 200 (%zu bytes):       %.4f s\n", shell_newest_bytes, shell_newest);
  std::printf("live, after a write (%zu bytes):                %.4f s  ratio %.2f\n", live_bytes, live,
              live / shell_live);
  std::printf("  its first call, writing back categories:          %.4f s\n", live_first);
  std::printf("  sqlite3 .mode json, same rows (%zu bytes):    %.4f s\n", shell_live_bytes, shell_live);
  std::printf("goal: ratio at most 2\n");
  return 0;
}
