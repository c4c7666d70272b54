// The cached dashboard over 100,000 stored transactions beside the sqlite3
// shell printing the same rows as JSON (.mode json) from the same database
// file, in one run:
//
//   dashboard_cached_bench [rows, default 100000] [repeats, default 5]
//
// Stores the analytics benchmarks' ledger (two accounts, nine in ten
// transactions classified) in a temporary HOME, then times, best of
// <repeats>: cached_dashboard() alone; cached_dashboard() and the reply's
// compact JSON text (what the page receives); and the sqlite3 shell selecting
// the same rows (account, amount, category or "Uncategorized", date,
// description, id, status of every transaction of a stored account, newest
// first) in JSON mode, its output read through a pipe. Prints each figure in
// seconds and the ratios to the shell; the goal is at most 3.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_ledger.h"
#include "support/temp_dir.h"
#include "teller/dashboard/cached.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSameRowsSql =
    "SELECT t.account_id, t.amount, COALESCE(NULLIF(i.category, ''), 'Uncategorized') AS category, t.date, "
    "t.description, t.id, t.status FROM cached_accounts a JOIN transactions t ON t.account_id = a.id "
    "LEFT JOIN transaction_intelligence i ON i.tx_id = t.id ORDER BY t.date DESC";

double best_of(int repeats, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto started = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - started).count());
  }
  return best;
}

// Runs the shell on `db` and reads all it prints; answers the bytes read.
std::size_t sqlite3_json(const std::filesystem::path& db) {
  const std::string command = "sqlite3 -readonly -cmd '.mode json' '" + db.string() + "' \"" + kSameRowsSql + "\"";
  FILE* out = popen(command.c_str(), "r");
  if (!out) {
    std::perror("popen");
    std::exit(1);
  }
  static char buffer[1 << 16];
  std::size_t bytes = 0;
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) bytes += n;
  const int status = pclose(out);
  if (status != 0) {
    std::fprintf(stderr, "sqlite3 failed (status %d)\n", status);
    std::exit(1);
  }
  return bytes;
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

  std::size_t listed = 0;
  const double domain = best_of(repeats, [&] {
    auto reply = wexo::teller::dashboard::cached_dashboard();
    if (!reply) std::exit(1);
    listed = (*reply)["transactions"].size();
  });
  std::size_t text_bytes = 0;
  const double with_text = best_of(repeats, [&] {
    auto reply = wexo::teller::dashboard::cached_dashboard();
    if (!reply) std::exit(1);
    text_bytes = reply->dump().size();
  });
  std::size_t shell_bytes = 0;
  const double shell = best_of(repeats, [&] { shell_bytes = sqlite3_json(db); });

  std::printf("stored transactions:                        %d (listed %zu)\n", rows, listed);
  std::printf("cached_dashboard():                         %.4f s  ratio %.2f\n", domain, domain / shell);
  std::printf("cached_dashboard() + JSON text (%zu bytes): %.4f s  ratio %.2f\n", text_bytes, with_text,
              with_text / shell);
  std::printf("sqlite3 .mode json, same rows (%zu bytes):  %.4f s\n", shell_bytes, shell);
  std::printf("goal: ratio at most 3\n");
  return 0;
}
