// Each chat report over 100,000 stored transactions, read back from the
// store once, at the ledger's newest day (so that "this month" holds about
// 5,000 of them); then whole questions through the engine, the store's read
// included: once with the store unchanged since the last question (the
// kept list of transaction_snapshot.h), once after a write (the list read
// anew); beside them the sqlite3 shell printing this month's rows, which the
// first question reads, from the same database file. No model is set up: the
// classifier is never reached. Goal: every report under 200 ms, and the
// question about this month after a write at most 2 x the shell.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "config/data_dir.h"
#include "sqlite3_shell.h"
#include "run_in_temporary_home.h"
#include "teller/cache/edits.h"
#include "teller/cache/transactions.h"
#include "teller/chat/dispatch.h"
#include "teller/chat/engine.h"

namespace {

namespace chat = wexo::teller::chat;
using wexo::json;

constexpr int kRows = 100000;

// The ledger as the store reads it back, filled once before the timings.
chat::Transactions& stored() {
  static chat::Transactions txs;
  return txs;
}

chat::ReportClock ledger_clock() {
  return chat::ReportClock(std::chrono::sys_days(std::chrono::year(2025) / 6 / 28) + std::chrono::hours(18));
}

void time_report(benchmark::State& state, const char* id, json params) {
  const chat::ReportClock clock = ledger_clock();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string answer = chat::execute_handler(id, params, stored(), clock);
    bytes = answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void ask(benchmark::State& state, const char* question) {
  const chat::ReportClock clock = ledger_clock();
  for (auto _ : state) {
    auto reply = chat::teller_chat(question, clock);
    if (!reply) state.SkipWithError(reply.error().c_str());
    benchmark::DoNotOptimize(reply);
  }
}

// The same after a write that the store's version counts (an exclusion
// mark set to its own value), made outside the timing.
void ask_after_write(benchmark::State& state, const char* question) {
  const chat::ReportClock clock = ledger_clock();
  const std::vector<std::string> one = {stored().front().id};
  for (auto _ : state) {
    state.PauseTiming();
    const wexo::Status written = wexo::teller::cache::set_excluded(one, stored().front().excluded ? 1 : 0);
    state.ResumeTiming();
    if (!written) state.SkipWithError(written.error().c_str());
    auto reply = chat::teller_chat(question, clock);
    if (!reply) state.SkipWithError(reply.error().c_str());
    benchmark::DoNotOptimize(reply);
  }
}

// This month's rows of the ledger's clock with their categories, as the
// shell prints them.
void shell_this_month(benchmark::State& state) {
  const auto db = wexo::config::resolve_data_dir_path() / "teller_cache.db";
  for (auto _ : state) {
    benchmark::DoNotOptimize(wexo::bench::sqlite3_json(
        db, "SELECT t.id, t.account_id, t.amount, t.date, t.description, t.counterparty, t.tx_type, t.status, "
            "t.excluded, t.merchant_override, t.source_type, t.import_job_id, "
            "COALESCE(NULLIF(i.category, ''), 'Uncategorized') AS category FROM transactions t "
            "LEFT JOIN transaction_intelligence i ON i.tx_id = t.id WHERE t.date >= '2025-06' ORDER BY t.date DESC"));
  }
}

struct ReportCase {
  const char* id;
  const char* params;  // JSON
};

constexpr ReportCase kReports[] = {
    {"today_spending", "{}"},
    {"yesterday_spending", "{}"},
    {"period_spending", R"({"period":"last_7_days"})"},
    {"this_month_spending", "{}"},
    {"last_month_spending", "{}"},
    {"month_comparison", "{}"},
    {"category_breakdown", "{}"},
    {"category_spending", R"({"category":"Groceries"})"},
    {"category_comparison", R"({"category":"Groceries"})"},
    {"merchant_search", R"({"merchant":"starbucks"})"},
    {"merchant_search", R"({"merchant":"strbks"})"},  // no substring match: the fuzzy second try over every row
    {"top_merchants", "{}"},
    {"subscriptions", "{}"},
    {"largest_purchases", R"({"period":"all_time"})"},
    {"small_charges", "{}"},
    {"income_summary", "{}"},
    {"cash_flow", "{}"},
    {"account_overview", "{}"},
    {"spending_by_account", "{}"},
    {"recurring_bills", "{}"},
    {"spending_trend", "{}"},
    {"daily_average", "{}"},
    {"weekday_vs_weekend", "{}"},
    {"search_transactions", R"({"keyword":"whole foods","threshold":20})"},
    {"refunds", "{}"},
    {"duplicate_charges", "{}"},
};

constexpr const char* kQuestions[] = {
    "How much did I spend this month?",
    "Show my subscriptions",
    "how much did i spend starbuks",  // the fuzzy stage's merchant step
};

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  tzset();
  for (const ReportCase& c : kReports) {
    const std::string name = std::string("report/") + c.id + "/" + c.params;
    benchmark::RegisterBenchmark(name.c_str(), time_report, c.id, json::parse(c.params))
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* question : kQuestions) {
    benchmark::RegisterBenchmark((std::string("engine/") + question).c_str(), ask, question)
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* question : kQuestions) {
    benchmark::RegisterBenchmark((std::string("engine-after-write/") + question).c_str(), ask_after_write, question)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("sqlite3/this month's rows", shell_this_month)->Unit(benchmark::kMillisecond);
  return wexo::bench::run_in_temporary_home(argc, argv, [] {
    wexo::bench::store_ledger(wexo::bench::ledger_of(kRows));
    auto loaded = wexo::teller::cache::ensure_cached_transactions();
    if (!loaded || loaded->size() != static_cast<std::size_t>(kRows)) {
      std::fprintf(stderr, "the ledger was not stored\n");
      std::exit(1);
    }
    stored() = std::move(*loaded);
  });
}
