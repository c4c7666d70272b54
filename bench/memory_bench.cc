// Peak resident memory of the program's own commands over a store of
// generated transactions, beside the size of the database file.
//
// One child process stores the analytics benchmarks' ledger (its 540 days
// ending today); a second runs
// the program's command table (the test application, the program's two
// malloc arenas) against a fake bank that answers at once, and invokes every
// command that a person waits for after a change: the smart analysis, the
// live dashboard, the cached dashboard whole and its newest rows, the chat's
// "this month", the simulator's what-if forward and backward and its
// scenarios, a category rule's test and the rule-based plan. Every round asks
// each command once, each right after a write (one transaction stored), so
// that no kept answer serves it: the cold case. The write's own time is
// shown too: it lets go of the kept values that it made stale. The peak
// resident memory (VmHWM) is reset before each command, so each line shows
// the peak that command reached with everything kept before it, the
// resident memory it left, and the heap it left in use (the kept values;
// the rest of the resident size is the program's code and freed room). The
// last lines name the command that set the peak of the whole run and its
// ratio to the database file (goal: at most 3). Each answer is
// turned into the HTTP response the program sends (host::invoke_response)
// and dropped, as the server drops it once written, so the peak is the
// program's and not a reader's value of the answer.
//
//   build-rel/bench/memory_bench [transactions, default 100000] [rounds, default 2] [label part]
//
// With a label part only the commands whose label holds it run (for a
// profile of one command).
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "command_run.h"
#include "process_memory.h"
#include "config/data_dir.h"
#include "host/free_memory.h"
#include "support/fake_bank.h"
#include "support/test_app.h"
#include "teller/cache/connection.h"
#include "teller/cache/transactions.h"

namespace {

using wexo::json;
using wexo::bench::reset_peak;
using wexo::bench::status_kb;

// Bytes in use in malloc's arenas and in its own-page blocks: what is
// kept, apart from the freed room and the program's code that are resident.
double heap_in_use_mb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20);
}

// Runs `body` in a child process and gives the number it writes back, or -1.
long in_child(const std::function<long()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    const long value = body();
    std::fflush(stdout);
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
  // The ledger's 540 days end today, as a person's do: the chat's "this
  // month" and the simulator's forecast then read the rows they would.
  wexo::bench::store_ledger(wexo::bench::make_ledger(transactions, wexo::bench::today()));
  auto conn = wexo::teller::cache::db();
  // Everything into the database file itself, so that its size is the data's.
  return conn && (*conn)->exec("PRAGMA wal_checkpoint(TRUNCATE)") ? 0 : -1;
}

struct Command {
  const char* label;
  const char* name;
  json args;
};

std::vector<Command> commands_of_the_table(const std::string& rule_id) {
  const json cancel = {{"scenario_type", "CancelSubscription"}, {"merchant", "NETFLIX"}};
  json forward = cancel, backward = cancel;
  forward["direction"] = "Forward";
  backward["direction"] = "Backward";
  return {
      {"smart analysis", "teller_smart_analyze", json::object()},
      {"live dashboard", "teller_get_dashboard", json::object()},
      {"cached dashboard, newest 200", "teller_get_dashboard_cached", {{"newest", 200}}},
      {"cached dashboard, whole", "teller_get_dashboard_cached", json::object()},
      {"chat \"this month\"", "teller_chat", {{"query", "How much did I spend this month?"}}},
      {"simulator what-if forward", "simulator_what_if", {{"scenario", forward}}},
      {"simulator scenarios", "simulator_scenarios", json::object()},
      {"simulator what-if backward", "simulator_what_if", {{"scenario", backward}}},
      {"category_rules_test", "category_rules_test", {{"id", rule_id}}},
      {"rule-based plan", "financial_plan_generate",
       {{"risk_tolerance", "moderate"},
        {"goals_json", R"([{"name":"Car","target":10000,"saved":2000}])"},
        {"additional_context", ""},
        {"retirement_json", R"({"current_age":30,"target_age":65,"savings":20000})"}}},
  };
}

// The command's run: the program's commands, rounds of them, in this process.
long commands_peak(int rounds, double database_mb, const std::string& only) {
  wexo::host::configure_malloc();  // as the program's main does
  wexo::testing::FakeBank bank;
  if (!wexo::bench::enroll_ledger_accounts(bank)) return -1;

  const wexo::host::AppHandle app = wexo::testing::make_test_app();
  const wexo::testing::Answer rule = wexo::testing::invoke_and_wait(
      app, "category_rules_create",
      {{"conditions_json", R"([{"field":"description","op":"contains","value":"NETFLIX"}])"},
       {"actions_json", R"({"category":"Entertainment"})"}});
  if (!rule.ok) {
    std::fprintf(stderr, "category_rules_create: %s\n", rule.error().c_str());
    return -1;
  }

  long peak_kb = 0;
  std::string peak_label;
  int written = 0;
  const auto mb = [](long kb) { return static_cast<double>(kb) / 1024; };
  std::printf("%-6s %-30s %9s %10s %10s %10s %10s %10s %10s\n", "round", "command (after a write)", "write ms",
              "time ms", "before MB", "peak MB", "after MB", "answer MB", "in use MB");
  for (int round = 1; round <= rounds; ++round) {
    for (const Command& command : commands_of_the_table(rule.body.value("id", ""))) {
      if (std::string_view(command.label).find(only) == std::string_view::npos) continue;
      wexo::teller::CachedTransaction tx = wexo::bench::make_ledger(1, wexo::bench::today()).txs.front();
      tx.id = "bench-write-" + std::to_string(++written);
      const auto writing = std::chrono::steady_clock::now();
      wexo::teller::cache::upsert_transactions({tx});  // lets go of what it made stale
      const double write_ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - writing).count();
      // As the program does after the command that wrote.
      wexo::host::give_back_free_memory();
      wexo::bench::script_bank(bank);
      const long before_kb = status_kb("VmRSS:");
      if (!reset_peak()) return -1;
      const auto started = std::chrono::steady_clock::now();
      const wexo::bench::Sent sent = wexo::bench::invoke_and_send(app, command.name, command.args);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      const long command_peak = status_kb("VmHWM:");
      std::printf("%-6d %-30s %9.1f %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f%s\n", round, command.label, write_ms,
                  ms, mb(before_kb), mb(command_peak), mb(status_kb("VmRSS:")),
                  static_cast<double>(sent.bytes) / (1 << 20), heap_in_use_mb(),
                  sent.ok ? "" : ("  failed: " + sent.error).c_str());
      if (command_peak > peak_kb) {
        peak_kb = command_peak;
        peak_label = std::string(command.label) + " (round " + std::to_string(round) + ")";
      }
    }
  }
  wexo::testing::stop_test_app(app);
  std::printf("peak resident %.1f MB = %.2f x the database file, set by %s (goal: at most 3 x)\n", mb(peak_kb),
              mb(peak_kb) / database_mb, peak_label.c_str());
  return peak_kb;
}

}  // namespace

int main(int argc, char** argv) {
  const int transactions = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
  const std::string only = argc > 3 ? argv[3] : "";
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
  if (!failed) failed |= in_child([&] { return commands_peak(rounds, database_mb, only); }) < 0 ? 1 : 0;
  std::filesystem::remove_all(home, error);
  return failed;
}
