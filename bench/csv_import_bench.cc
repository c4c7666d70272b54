// The CSV import through its four commands (preview, map, validate, commit,
// invoked as the page invokes them) of generated files of 10,000 and
// 100,000 rows in the "mint" layout, over a store that holds the
// benchmarks' ledger of 10,000 transactions, so that the duplicate
// detection reads and keys all of them; a fifth of each file's rows are
// copies of stored transactions. Beside it, in the same run, the sqlite3
// shell's `.import` of the same file into a fresh table of the same
// columns. Each figure is the best of three runs; the imported rows are
// removed between runs, and the program's background work after each
// import (the store file's checkpoint and the bills calendar's refresh,
// which the commit starts after its answer, among it) is let finish, so
// each run meets the same, quiet store and pays for its own duplicate keys. Also printed:
// each step's growth from 10,000 to 100,000 rows, and the peak resident
// memory from each run's first call to its commit's answer.
//
//   build/bench/csv_import_bench [rows ...]   (default 10000 100000)
//
// Goals: 10,000 rows in at most 0.4 s and 4 times the shell's `.import`;
// 100,000 rows in at most 3 s and 5 times; every step at most 11 times
// slower per tenfold of rows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_ledger.h"
#include "host/app_handle.h"
#include "host/dialog_grants.h"
#include "host/free_memory.h"
#include "process_memory.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "teller/cache/connection.h"
#include "teller/cache/store_version.h"

namespace {

namespace fs = std::filesystem;
using wexo::json;
using Clock = std::chrono::steady_clock;

constexpr int kStored = 10000;
constexpr int kRuns = 3;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// "mint" columns; every fifth row repeats a stored transaction (date,
// description, amount), every tenth carries two tags and a note, and a
// few descriptions hold a quoted comma.
std::string generate_csv(int rows) {
  const auto& stored = wexo::bench::ledger_of(kStored).txs;
  std::string csv = "Date,Description,Original Description,Amount,Transaction Type,Category,Account Name,Labels,Notes\n";
  char line[512];
  for (int i = 0; i < rows; ++i) {
    std::string date, description, amount;
    if (i % 5 == 0) {
      const auto& tx = stored[static_cast<std::size_t>(i) % stored.size()];
      date = tx.date;
      description = tx.description;
      amount = tx.amount;
    } else {
      std::snprintf(line, sizeof line, "2023-%02d-%02d", 1 + i % 12, 1 + i % 28);
      date = line;
      std::snprintf(line, sizeof line, "Shop %d, Branch %d", i % 900, i % 7);
      description = line;
      std::snprintf(line, sizeof line, "%d.%02d", 1 + i % 400, i % 100);
      amount = line;
    }
    const bool debit = !amount.starts_with('-') ? i % 3 != 0 : true;
    if (amount.starts_with('-')) amount.erase(0, 1);
    std::snprintf(line, sizeof line, "%s,\"%s\",\"%s ORIGINAL\",%s,%s,Groceries,Checking,%s,%s\n", date.c_str(),
                  description.c_str(), description.c_str(), amount.c_str(), debit ? "debit" : "credit",
                  i % 10 == 0 ? "\"weekly, food\"" : "", i % 10 == 0 ? "\"bought \"\"in bulk\"\"\"" : "");
    csv += line;
  }
  return csv;
}

void clear_imported() {
  auto conn = wexo::teller::cache::db();
  if (!conn) std::abort();
  const auto done = (*conn)->exec(
      "DELETE FROM transaction_tag_map WHERE tx_id LIKE 'imp_%'; DELETE FROM transaction_notes WHERE tx_id LIKE "
      "'imp_%'; DELETE FROM transactions WHERE id LIKE 'imp_%'; DELETE FROM import_rows_staging; DELETE FROM "
      "import_jobs;");
  if (!done) std::abort();
}

// Waits until the store has not changed for a second and a half (at most
// 60 s): the program's background work after an import (classifying the new
// rows, its analyses) then has ended and does not run into the next run.
void wait_for_quiet_store() {
  using namespace std::chrono_literals;
  auto last = wexo::teller::cache::read_store_version();
  auto quiet_since = Clock::now();
  for (const auto started = Clock::now(); Clock::now() - started < 60s;) {
    std::this_thread::sleep_for(100ms);
    auto now = wexo::teller::cache::read_store_version();
    if (!now || !last || !(*now == *last)) {
      last = std::move(now);
      quiet_since = Clock::now();
    } else if (Clock::now() - quiet_since >= 1500ms) {
      return;
    }
  }
}

// Starts the peak resident size (VmHWM) afresh from the present one, so
// that the peak shown is the four steps' own: not the generated file's, nor
// that of the program's work after an earlier run's import (its analyses
// read every stored row; bench/memory_bench.cc measures them).
void reset_peak() {
  wexo::host::give_back_free_memory();
  wexo::bench::reset_peak();
}

// A /proc/self/status line's value in MiB ("VmHWM:", "VmRSS:").
long status_mib(const char* name) { return wexo::bench::status_kb(name) / 1024; }

struct ImportTimes {
  double preview = 0, map = 0, validate = 0, commit = 0;
  long peak_mib = 0;  // the peak resident size from the preview's call to the commit's answer
  double total() const { return preview + map + validate + commit; }
};

json must(const wexo::host::AppHandle& app, const char* command, json args) {
  auto answer = wexo::testing::invoke_and_wait(app, command, std::move(args));
  if (!answer.ok) {
    std::fprintf(stderr, "%s failed: %s\n", command, answer.body.dump().c_str());
    std::exit(1);
  }
  return std::move(answer.body);
}

ImportTimes run_import(const wexo::host::AppHandle& app, const fs::path& file, int rows) {
  ImportTimes times;
  reset_peak();
  auto start = Clock::now();
  const json previewed = must(app, "transactions_import_preview", {{"file_path", file.string()}, {"source_type", "mint"}});
  times.preview = seconds_since(start);
  const std::string job = previewed["job_id"];

  start = Clock::now();
  const json mapped =
      must(app, "transactions_import_map", {{"job_id", job}, {"mapping_json", previewed["detected_columns"]}});
  times.map = seconds_since(start);

  start = Clock::now();
  const json valid = must(app, "transactions_import_validate", {{"job_id", job}});
  times.validate = seconds_since(start);

  start = Clock::now();
  const json committed = must(app, "transactions_import_commit", {{"job_id", job}, {"options_json", json::object()}});
  times.commit = seconds_since(start);
  times.peak_mib = status_mib("VmHWM:");

  const int duplicates = (rows + 4) / 5;
  if (mapped["mapped_count"] != rows || valid["duplicate_count"] != duplicates ||
      committed["committed_count"] != rows - duplicates || committed["skipped_count"] != duplicates) {
    std::fprintf(stderr, "wrong counts: %s %s %s\n", mapped.dump().c_str(), valid.dump().c_str(),
                 committed.dump().c_str());
    std::exit(1);
  }
  return times;
}

double time_shell_import(const fs::path& file, const fs::path& db) {
  fs::remove(db);
  const std::string command = "sqlite3 '" + db.string() + "' '.import --csv " + file.string() + " imported'";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "the sqlite3 shell failed: %s\n", command.c_str());
    std::exit(1);
  }
  return seconds_since(start);
}

struct SizeResult {
  int rows = 0;
  ImportTimes best;
  double shell = 0;
};

SizeResult measure(const wexo::host::AppHandle& app, const fs::path& dir, int rows) {
  const fs::path file = dir / ("import-" + std::to_string(rows) + ".csv");
  std::ofstream(file, std::ios::binary) << generate_csv(rows);
  app.dialog_grants().grant_read(file);  // as the open dialog does
  wexo::host::give_back_free_memory();
  const long before_mib = status_mib("VmRSS:");
  SizeResult result{rows, {}, 1e9};
  long peak_mib = 0;
  for (int run = 0; run < kRuns; ++run) {
    const ImportTimes times = run_import(app, file, rows);
    peak_mib = std::max(peak_mib, times.peak_mib);
    if (run == 0 || times.total() < result.best.total()) result.best = times;
    clear_imported();
    wait_for_quiet_store();
    result.shell = std::min(result.shell, time_shell_import(file, dir / "shell.db"));
  }
  const ImportTimes& b = result.best;
  std::printf("rows %d, stored transactions %d, file %ju bytes\n", rows, kStored,
              static_cast<std::uintmax_t>(fs::file_size(file)));
  std::printf("  preview %.4f s, map %.4f s, validate %.4f s, commit %.4f s\n", b.preview, b.map, b.validate, b.commit);
  std::printf("  import_seconds %.4f, sqlite3_import_seconds %.4f, ratio %.2f\n", b.total(), result.shell,
              b.total() / result.shell);
  std::printf("  peak resident memory over the four steps %ld MiB (%ld MiB before the first)\n", peak_mib, before_mib);
  fs::remove(file);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  if (std::system("command -v sqlite3 >/dev/null") != 0) {
    std::fprintf(stderr, "the sqlite3 shell is missing\n");
    return 1;
  }
  const wexo::testing::TempDir home("wexo-bench-home-");
  const wexo::testing::TempDir files("wexo-bench-files-");
  if (home.path().empty() || files.path().empty()) return 1;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("USERPROFILE");

  wexo::bench::store_ledger(wexo::bench::ledger_of(kStored));
  wexo::host::AppHandle app = wexo::testing::make_test_app();
  std::vector<SizeResult> results;
  for (const int rows : sizes) results.push_back(measure(app, files.path(), rows));
  wexo::testing::stop_test_app(app);

  for (const SizeResult& r : results) {
    const double goal_seconds = r.rows <= 10000 ? 0.4 : 3.0;
    const double goal_ratio = r.rows <= 10000 ? 4 : 5;
    std::printf("%d rows: %.3f s (goal <= %.1f), %.2f x sqlite3 .import (goal <= %.0f)\n", r.rows, r.best.total(),
                goal_seconds, r.best.total() / r.shell, goal_ratio);
  }
  for (std::size_t i = 1; i < results.size(); ++i) {
    const ImportTimes& a = results[i - 1].best;
    const ImportTimes& b = results[i].best;
    std::printf("growth %d -> %d rows (goal <= 11 per tenfold): preview %.1f, map %.1f, validate %.1f, commit %.1f\n",
                results[i - 1].rows, results[i].rows, b.preview / a.preview, b.map / a.map, b.validate / a.validate,
                b.commit / a.commit);
  }
  return 0;
}
