// The CSV import of a generated 10,000-row file in the "mint" layout through
// its four steps (preview, map, validate, commit), over a store that holds
// the benchmarks' ledger of 10,000 transactions, so that the duplicate
// detection reads and keys all of them; a fifth of the file's rows are
// copies of stored transactions. Beside it, in the same run, the sqlite3
// shell's `.import` of the same file into a fresh database. Each figure is
// the best of five runs; the imported rows are removed between runs, so each
// run meets the same store.
//
//   build/bench/csv_import_bench [rows, default 10000]
//
// Goal: the four steps in at most 0.5 s and at most 3 times the shell's
// `.import`.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench_ledger.h"
#include "support/temp_dir.h"
#include "teller/cache/connection.h"
#include "teller/imports/commit.h"
#include "teller/imports/mapping.h"
#include "teller/imports/preview.h"
#include "teller/imports/validation.h"

namespace {

namespace fs = std::filesystem;
using wexo::json;
using Clock = std::chrono::steady_clock;

constexpr int kStored = 10000;
constexpr int kRuns = 5;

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

struct ImportTimes {
  double preview = 0, map = 0, validate = 0, commit = 0;
  double total() const { return preview + map + validate + commit; }
};

json must(wexo::Result<json> result, const char* step) {
  if (!result) {
    std::fprintf(stderr, "%s failed: %s\n", step, result.error().c_str());
    std::exit(1);
  }
  return std::move(*result);
}

ImportTimes run_import(const fs::path& file, const fs::path& data_dir, int rows) {
  namespace imports = wexo::teller::imports;
  ImportTimes times;
  auto start = Clock::now();
  const json previewed = must(imports::preview(file.string(), "mint", data_dir), "preview");
  times.preview = seconds_since(start);
  const std::string job = previewed["job_id"];

  start = Clock::now();
  const json mapped = must(imports::apply_mapping(job, previewed["detected_columns"]), "map");
  times.map = seconds_since(start);

  start = Clock::now();
  const json valid = must(imports::validate(job), "validate");
  times.validate = seconds_since(start);

  start = Clock::now();
  const json committed = must(imports::commit(job, json::object()), "commit");
  times.commit = seconds_since(start);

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

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (std::system("command -v sqlite3 >/dev/null") != 0) {
    std::fprintf(stderr, "the sqlite3 shell is missing\n");
    return 1;
  }
  const wexo::testing::TempDir home("wexo-bench-home-");
  const wexo::testing::TempDir files("wexo-bench-files-");
  if (home.path().empty() || files.path().empty()) return 1;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("USERPROFILE");
  const fs::path data_dir = home.path() / ".wexo";

  wexo::bench::store_ledger(wexo::bench::ledger_of(kStored));
  const fs::path file = files.path() / "import.csv";
  std::ofstream(file, std::ios::binary) << generate_csv(rows);

  ImportTimes best;
  double best_shell = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const ImportTimes times = run_import(file, data_dir, rows);
    if (run == 0 || times.total() < best.total()) best = times;
    clear_imported();
    best_shell = std::min(best_shell, time_shell_import(file, files.path() / "shell.db"));
  }

  std::printf("rows %d, stored transactions %d, file %ju bytes\n", rows, kStored,
              static_cast<std::uintmax_t>(fs::file_size(file)));
  std::printf("preview_seconds %.4f\nmap_seconds %.4f\nvalidate_seconds %.4f\ncommit_seconds %.4f\n", best.preview,
              best.map, best.validate, best.commit);
  std::printf("import_seconds %.4f (goal <= 0.5)\n", best.total());
  std::printf("sqlite3_import_seconds %.4f\n", best_shell);
  std::printf("ratio %.2f (goal <= 3)\n", best.total() / best_shell);
  return 0;
}
