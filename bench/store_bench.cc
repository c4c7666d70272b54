// Timings of the transaction store, for bench/store_vs_sqlite3.sh.
//
//   HOME=<empty dir> store_bench upsert <rows> <csv file>
//       Writes the rows that it is about to store, as CSV in the columns of
//       `transactions`, to <csv file>, then stores them into a new
//       teller_cache.db with one upsert_transactions call and prints
//       "upsert_seconds <s>".
//   HOME=<empty dir> store_bench load <rows> <repeats>
//       Stores <rows> transactions, each with a classification, then times
//       ensure_cached_transactions and a plain SELECT of the same rows into
//       the same records over the same connection, best of <repeats>, and
//       prints "ensure_seconds <s>" and "select_seconds <s>".
//   HOME=<empty dir> store_bench analyses <rows> <repeats>
//       Stores the analytics benchmarks' ledger of <rows> transactions, then
//       times, best of <repeats>: the cold sankey of a year and of a month
//       and the anomaly detector through the store; beside each the one SQL
//       query that reads the rows it needs (with their classifications)
//       into records over the same connection; and the former path of each,
//       which read every stored transaction through the common loader and
//       the map of every classification. Prints "<name>_seconds <s>" lines.
//   HOME=<empty dir> store_bench classify <rows> <repeats>
//       Stores <rows> transactions, then times save_tx_intelligence of one
//       classification for each, beside the same statement run once per
//       record in autocommit (the former writer) and inside one
//       transaction, over the same connection, each into an emptied table,
//       best of <repeats>. Prints "save_seconds", "autocommit_seconds" and
//       "transaction_seconds".
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "former_analyses.h"
#include "teller/anomalies/insights.h"
#include "teller/cache/connection.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/sankey.h"

namespace {

using wexo::teller::CachedTransaction;
using Clock = std::chrono::steady_clock;

// Bank-like rows: 24-character ids, five accounts, two years of dates, one
// in twenty pending (some of them with a posted twin).
std::vector<CachedTransaction> make_rows(int count) {
  static const char* kMerchants[] = {"BLUE BOTTLE COFFEE #1234 OAKLAND CA", "AMAZON MKTPLACE PMTS AMZN.COM/BILL",
                                     "SHELL OIL 57444 SAN FRANCISCO", "PAYROLL ACME CORP DIRECT DEP",
                                     "NETFLIX.COM 866-579-7172 CA", "TRADER JOE'S #123 BERKELEY"};
  std::vector<CachedTransaction> rows;
  rows.reserve(count);
  char buffer[64];
  for (int i = 0; i < count; ++i) {
    CachedTransaction tx;
    std::snprintf(buffer, sizeof buffer, "txn_%020d", i * 7919 % 100000007);
    tx.id = buffer;
    std::snprintf(buffer, sizeof buffer, "acc_%08d", i % 5);
    tx.account_id = buffer;
    std::snprintf(buffer, sizeof buffer, "%s%d.%02d", i % 9 == 0 ? "" : "-", 1 + i % 480, i % 100);
    tx.amount = buffer;
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", 2023 + i % 2, 1 + i % 12, 1 + i % 28);
    tx.date = buffer;
    tx.description = kMerchants[i % 6];
    tx.category = "general";
    tx.counterparty = kMerchants[(i + 3) % 6];
    tx.tx_type = "card_payment";
    tx.status = i % 20 == 0 ? "pending" : "posted";
    rows.push_back(std::move(tx));
  }
  return rows;
}

void append_csv_field(std::string& line, const std::string& value) {
  line += '"';
  for (char c : value) {
    if (c == '"') line += '"';
    line += c;
  }
  line += "\",";
}

// The rows in the 14 columns of `transactions`, for the sqlite3 shell.
bool write_csv(const std::vector<CachedTransaction>& rows, const char* path) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (const CachedTransaction& tx : rows) {
    line.clear();
    for (const std::string* field : {&tx.id, &tx.account_id.str(), &tx.amount, &tx.date.str(), &tx.description,
                                     &tx.category.str(), &tx.counterparty.str(), &tx.tx_type.str(), &tx.status.str()}) {
      append_csv_field(line, *field);
    }
    line += "\"2024-01-01 00:00:00\",\"teller\",\"\",0,\"\"\n";
    out << line;
  }
  return static_cast<bool>(out);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The baseline: the same rows read into the same records, nothing else.
std::size_t plain_select() {
  auto conn = wexo::teller::cache::db();
  auto stmt = (*conn)->prepare(
      "SELECT id, account_id, amount, date, description, category, counterparty, tx_type, status, excluded, "
      "merchant_override, source_type, import_job_id FROM transactions");
  std::vector<CachedTransaction> txs;
  const auto text = [&stmt](int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt->get(), column)));
  };
  while (stmt->step() == SQLITE_ROW) {
    CachedTransaction tx;
    tx.id = text(0);
    tx.account_id = text(1);
    tx.amount = text(2);
    tx.date = text(3);
    tx.description = text(4);
    tx.category = text(5);
    tx.counterparty = text(6);
    tx.tx_type = text(7);
    tx.status = text(8);
    tx.excluded = sqlite3_column_int64(stmt->get(), 9) != 0;
    tx.merchant_override = text(10);
    tx.source_type = text(11);
    tx.import_job_id = text(12);
    txs.push_back(std::move(tx));
  }
  return txs.size();
}

int upsert(int count, const char* csv_path) {
  const auto rows = make_rows(count);
  if (!write_csv(rows, csv_path)) return std::fprintf(stderr, "cannot write %s\n", csv_path), 1;
  if (!wexo::teller::cache::db().ok()) return std::fprintf(stderr, "cannot open the store\n"), 1;  // opened untimed
  const auto start = Clock::now();
  wexo::teller::cache::upsert_transactions(rows);
  std::printf("upsert_seconds %.6f\n", seconds_since(start));
  return 0;
}

int load(int count, int repeats) {
  const auto rows = make_rows(count);
  wexo::teller::cache::upsert_transactions(rows);
  std::vector<wexo::teller::TxIntelligence> classifications;
  for (const auto& tx : rows) classifications.push_back({tx.id, "debit", "card", "Food & Dining", "Coffee"});
  wexo::teller::cache::save_tx_intelligence(classifications);

  double ensure_best = 1e9, select_best = 1e9;
  std::size_t ensured = 0, selected = 0;
  for (int r = 0; r < repeats; ++r) {
    auto start = Clock::now();
    auto txs = wexo::teller::cache::ensure_cached_transactions();
    ensure_best = std::min(ensure_best, seconds_since(start));
    ensured = txs ? txs->size() : 0;
    start = Clock::now();
    selected = plain_select();
    select_best = std::min(select_best, seconds_since(start));
  }
  std::printf("rows %zu ensured %zu\nensure_seconds %.6f\nselect_seconds %.6f\n", selected, ensured, ensure_best,
              select_best);
  return ensured > 0 && selected == static_cast<std::size_t>(count) ? 0 : 1;
}

// The best time of `repeats` runs of `run`.
double best_of(int repeats, const std::function<void()>& run) {
  double best = 1e9;
  for (int r = 0; r < repeats; ++r) {
    const auto start = Clock::now();
    run();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

// The rows of `sql` with every column read as text (an integer as its
// decimal text) into records, nothing else: the reference of an analysis
// that reads those rows. Returns the number of rows.
std::size_t plain_rows(const char* sql) {
  struct Row {
    std::array<std::string, 10> columns;
  };
  auto conn = wexo::teller::cache::db();
  auto stmt = (*conn)->prepare(sql);
  const int count = sqlite3_column_count(stmt->get());
  std::vector<Row> rows;
  while (stmt->step() == SQLITE_ROW) {
    Row row;
    for (int c = 0; c < count && c < 10; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), c));
      row.columns[c].assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt->get(), c)));
    }
    rows.push_back(std::move(row));
  }
  return rows.size();
}

// What the sankey reads of one period's rows; the anomaly detector's rows (all of them).
constexpr const char* kSankeyYearSql =
    "SELECT t.account_id, t.amount, t.date, t.status, t.excluded, t.counterparty, t.tx_type, i.category, i.tx_type "
    "FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "
    "WHERE t.date >= '2025-' AND t.date < '2025.' ORDER BY t.date DESC";
constexpr const char* kSankeyMonthSql =
    "SELECT t.account_id, t.amount, t.date, t.status, t.excluded, t.counterparty, t.tx_type, i.category, i.tx_type "
    "FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "
    "WHERE t.date >= '2025-03-' AND t.date < '2025-03.' ORDER BY t.date DESC";
constexpr const char* kAnomaliesSql =
    "SELECT t.account_id, t.amount, t.date, t.status, t.excluded, t.description, t.counterparty, i.category "
    "FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id ORDER BY t.date DESC";

int analyses(int count, int repeats) {
  const wexo::bench::Ledger ledger = wexo::bench::make_ledger(count);
  wexo::bench::store_ledger(ledger);
  int round = 0;  // other options on every call: the cache never answers
  const auto sankey = [&round](const char* period) {
    (void)wexo::teller::sankey::build_sankey(period, {{"round", ++round}});
  };
  struct Figure {
    const char* name;
    std::function<void()> run;
  };
  const Figure figures[] = {
      {"sankey_year", [&] { sankey("2025"); }},
      {"sankey_year_sql", [] { plain_rows(kSankeyYearSql); }},
      {"sankey_year_former", [&] { wexo::bench::former_sankey("2025", ledger.accounts); }},
      {"sankey_month", [&] { sankey("2025-03"); }},
      {"sankey_month_sql", [] { plain_rows(kSankeyMonthSql); }},
      {"sankey_month_former", [&] { wexo::bench::former_sankey("2025-03", ledger.accounts); }},
      {"anomalies", [] { (void)wexo::teller::anomalies::anomaly_insights(8); }},
      {"anomalies_sql", [] { plain_rows(kAnomaliesSql); }},
      {"anomalies_former", [] { wexo::bench::former_anomalies(); }},
  };
  std::printf("rows %d year_rows %zu month_rows %zu\n", count, plain_rows(kSankeyYearSql), plain_rows(kSankeyMonthSql));
  for (const Figure& figure : figures) std::printf("%s_seconds %.6f\n", figure.name, best_of(repeats, figure.run));
  return 0;
}

// Runs the classification statement once per record, inside one
// transaction when `batched`, the way a writer without (or with) a batch
// would.
void plain_classify(const std::vector<wexo::teller::TxIntelligence>& records, bool batched) {
  auto conn = wexo::teller::cache::db();
  if (batched) (void)(*conn)->exec("BEGIN");
  {
    auto stmt = (*conn)->prepare(
        "INSERT OR REPLACE INTO transaction_intelligence (tx_id, tx_type, tx_subtype, category, subcategory, "
        "classified_at) VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))");
    for (const auto& r : records) (void)stmt->run_with({r.tx_id, r.tx_type, r.tx_subtype, r.category, r.subcategory});
  }
  if (batched) (void)(*conn)->exec("COMMIT");
}

void empty_classifications() {
  auto conn = wexo::teller::cache::db();
  (void)(*conn)->exec("DELETE FROM transaction_intelligence");
}

int classify(int count, int repeats) {
  const auto rows = make_rows(count);
  wexo::teller::cache::upsert_transactions(rows);
  std::vector<wexo::teller::TxIntelligence> records;
  for (const auto& tx : rows) records.push_back({tx.id, "expense", "card", "Food & Dining", "Coffee"});
  const auto timed = [&](const std::function<void()>& write) {
    double best = 1e9;
    for (int r = 0; r < repeats; ++r) {
      empty_classifications();
      const auto start = Clock::now();
      write();
      best = std::min(best, seconds_since(start));
    }
    return best;
  };
  const double save = timed([&] { wexo::teller::cache::save_tx_intelligence(records); });
  const double autocommit = timed([&] { plain_classify(records, false); });
  const double transaction = timed([&] { plain_classify(records, true); });
  std::printf("records %d\nsave_seconds %.6f\nautocommit_seconds %.6f\ntransaction_seconds %.6f\n", count, save,
              autocommit, transaction);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "upsert" && argc == 4) return upsert(std::atoi(argv[2]), argv[3]);
  if (mode == "load" && argc == 4) return load(std::atoi(argv[2]), std::atoi(argv[3]));
  if (mode == "analyses" && argc == 4) return analyses(std::atoi(argv[2]), std::atoi(argv[3]));
  if (mode == "classify" && argc == 4) return classify(std::atoi(argv[2]), std::atoi(argv[3]));
  std::fprintf(stderr,
               "usage: store_bench upsert <rows> <csv file> | store_bench load|analyses|classify <rows> <repeats>\n");
  return 2;
}
