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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "teller/cache/connection.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"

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
    for (const std::string* field : {&tx.id, &tx.account_id, &tx.amount, &tx.date, &tx.description, &tx.category,
                                     &tx.counterparty, &tx.tx_type, &tx.status}) {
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

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "upsert" && argc == 4) return upsert(std::atoi(argv[2]), argv[3]);
  if (mode == "load" && argc == 4) return load(std::atoi(argv[2]), std::atoi(argv[3]));
  std::fprintf(stderr, "usage: store_bench upsert <rows> <csv file> | store_bench load <rows> <repeats>\n");
  return 2;
}
