// Opening the store: the schema from an empty file and from an older one,
// the failures of opening, and the first store operation of a process.
#include "teller/cache/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/data_dir.h"
#include "teller/cache/connection.h"
#include "teller/cache/transactions.h"
#include "child_process.h"
#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::LogCapture;
using testing::TempDir;

// The values of the first column of every row of `sql`.
std::vector<std::string> column(Connection& conn, const std::string& sql) {
  // Used by the tests to compare whole query results at once. Values come back as text whatever
  // their SQL type, so a count is compared as "0" and the synchronous level as "1".
  std::vector<std::string> values;
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  // A statement that failed to prepare is already recorded as a failure above. Returning here
  // keeps the loop from stepping a statement that does not exist, and the test goes on with an
  // empty list.
  if (!stmt) return values;
  while (stmt->step() == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt->get(), 0);
    // SQLite gives a null pointer for an SQL NULL, and a std::string must not be built from one.
    // The marker also keeps NULL apart from an empty text. The text is copied because the pointer
    // holds only until the next step.
    values.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
  }
  return values;
}

// Drops order and duplicates, for queries without ORDER BY, whose row order SQLite does not
// promise.
std::set<std::string> as_set(const std::vector<std::string>& values) { return {values.begin(), values.end()}; }

// Every table of the store, in the order in which the schema creates them.
const std::vector<std::string> kExpectedTables = {
    "transactions",           "classified_snapshot",   "cached_insights",       "cached_financial_plan",
    "transaction_intelligence", "cached_analysis",     "transaction_edits",     "transaction_splits",
    "tags",                   "transaction_tag_map",   "transaction_notes",     "manual_accounts",
    "manual_account_history", "budget_months",         "budget_categories",     "bill_calendar_events",
    "notification_rules",     "notification_events",   "manual_income_sources", "import_jobs",
    "import_rows_staging",    "financial_snapshot_v2", "cashflow_sankey_cache", "household_workspaces",
    "household_members",      "cached_accounts",       "balance_history",       "merchant_logos",
    "category_rules",
};

// These are the named indexes only. SQLite makes its own for text primary keys under names
// starting with sqlite_autoindex, and the idx_ filter in expect_current_schema leaves those out.
const std::set<std::string> kIndexes = {
    "idx_txn_account", "idx_txn_date",    "idx_txn_excluded", "idx_txint_category",
    "idx_txedit_txid", "idx_txedit_op",   "idx_tagmap_tag",   "idx_mah_acct",
    "idx_bill_due",    "idx_balhist_date",
};

// Checks the complete schema of an open store file.
void expect_current_schema(Connection& conn) {
  // The sets must be equal, so a table left over from a migration fails the check just as a
  // missing one does. A new table in the schema has to be added to kExpectedTables as well.
  EXPECT_EQ(as_set(column(conn, "SELECT name FROM sqlite_master WHERE type = 'table'")),
            as_set(kExpectedTables));
  EXPECT_EQ(as_set(column(conn, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'")),
            kIndexes);
  // The WAL mode is stored in the file, while the synchronous level belongs to the connection and
  // has to be set at each opening. Both are therefore read through the connection under test.
  EXPECT_EQ(column(conn, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(column(conn, "PRAGMA synchronous"), std::vector<std::string>{"1"});  // NORMAL
  // Column order counts here, since the lists are compared as vectors. ALTER TABLE appends new
  // columns, so the four that an older file lacks, from source_type on, must also stand last in a
  // new file for both to pass this check.
  EXPECT_EQ(column(conn, "SELECT name FROM pragma_table_info('transactions')"),
            (std::vector<std::string>{"id", "account_id", "amount", "date", "description", "category", "counterparty",
                                      "tx_type", "status", "fetched_at", "source_type", "import_job_id", "excluded",
                                      "merchant_override"}));
  EXPECT_EQ(column(conn, "SELECT name FROM pragma_table_info('budget_categories')"),
            (std::vector<std::string>{"id", "month", "category", "budgeted", "spent", "rollover_mode",
                                      "rollover_amount"}));
  EXPECT_EQ(column(conn, "SELECT name FROM pragma_table_info('import_rows_staging')"),
            (std::vector<std::string>{"job_id", "first_row_no", "row_count", "records"}));
}

TEST(StoreSchema, EmptyFileGetsEveryTableAndIndexAndReopensUnchanged) {
  TempDir dir;
  const auto file = dir.path() / "teller_cache.db";
  LogCapture log;
  // The first pass creates the file and the second opens the finished one. The connection is local
  // to the loop body, so it is gone before the next opening.
  for (int start = 1; start <= 2; ++start) {
    auto conn = open_cache_database(file);
    ASSERT_TRUE(conn.ok()) << conn.error();
    expect_current_schema(*conn);
    // Rowid order in sqlite_master is creation order in a file where no table was dropped. That
    // holds here but not after a migration that recreates tables, which is why the shared check
    // compares sets.
    EXPECT_EQ(column(*conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
              kExpectedTables);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.messages().empty()) << "start " << start << ": " << log.messages().front();
  }
  EXPECT_TRUE(std::filesystem::exists(file));
}

// Three tables are set up in older forms. The transactions table lacks only trailing columns and
// keeps its rows, while budget_categories and import_rows_staging have other columns and are
// recreated empty.
TEST(StoreSchema, OlderFileIsMigratedAndItsRowsTakeTheDefaults) {
  TempDir dir;
  const auto file = dir.path() / "teller_cache.db";
  {
    // The block closes the older connection before the store opens the same file. The raw pointer
    // passes to the handle and then to the connection, which owns it from there on.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    DatabaseHandle handle(raw);
    Connection old(std::move(handle));
    ASSERT_TRUE(old.exec("CREATE TABLE transactions (id TEXT PRIMARY KEY, account_id TEXT NOT NULL, amount TEXT NOT "
                         "NULL, date TEXT NOT NULL, description TEXT NOT NULL, category TEXT NOT NULL DEFAULT '', "
                         "counterparty TEXT NOT NULL DEFAULT '', tx_type TEXT NOT NULL DEFAULT '', status TEXT NOT "
                         "NULL DEFAULT '', fetched_at TEXT NOT NULL DEFAULT (datetime('now')));"
                         "INSERT INTO transactions (id, account_id, amount, date, description) VALUES "
                         "('t1', 'a1', '-5.00', '2024-01-02', 'Coffee'), ('t2', 'a1', '10', '2024-01-03', 'Pay');"
                         "CREATE TABLE budget_categories (id TEXT PRIMARY KEY, month TEXT, cat TEXT, budgeted REAL);"
                         "INSERT INTO budget_categories VALUES ('b1', '2024-01', 'Food', 100);"
                         "CREATE TABLE import_rows_staging (job_id TEXT NOT NULL, row_no INTEGER NOT NULL, record_text "
                         "TEXT NOT NULL, PRIMARY KEY (job_id, row_no)) WITHOUT ROWID;"
                         "INSERT INTO import_rows_staging VALUES ('j', 1, '2024-01-02,x,1');")
                    .ok());
  }
  // Capturing starts after the older file is built, so the list holds only what the openings log.
  LogCapture log;
  {
    auto conn = open_cache_database(file);
    ASSERT_TRUE(conn.ok()) << conn.error();
    expect_current_schema(*conn);
    // In SQL, joining with NULL gives NULL, so a migrated column without a default would turn the
    // whole row into "<null>". The expected "t1:teller::0:" reads as source_type teller, an empty
    // import_job_id, excluded 0 and an empty merchant_override.
    EXPECT_EQ(column(*conn, "SELECT id || ':' || source_type || ':' || import_job_id || ':' || excluded || ':' || "
                            "merchant_override FROM transactions ORDER BY id"),
              (std::vector<std::string>{"t1:teller::0:", "t2:teller::0:"}));
    // The row b1 is not carried over: recreating the table discards its contents.
    EXPECT_EQ(column(*conn, "SELECT COUNT(*) FROM budget_categories"), std::vector<std::string>{"0"});
    EXPECT_EQ(column(*conn, "SELECT COUNT(*) FROM import_rows_staging"), std::vector<std::string>{"0"});
    // These inserts need the new columns, so they fail on the older forms. The rows also act as
    // markers: if the second start recreated either table, they would be gone.
    ASSERT_TRUE(conn->exec("INSERT INTO budget_categories (id, month, category, budgeted) "
                           "VALUES ('b2', '2024-02', 'Food', 50);"
                           "INSERT INTO import_rows_staging VALUES ('j', 1, 1, x'00')")
                    .ok());
  }
  // The vector comparison fixes the order, staging table first, and allows no further message, so
  // adding the columns to transactions must stay silent.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "[TellerCache] import_rows_staging in the older form — recreating",
                                "[TellerCache] budget_categories missing `category` column — recreating"}));
  // A second start changes nothing more.
  auto again = open_cache_database(file);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(column(*again, "SELECT id FROM budget_categories"), std::vector<std::string>{"b2"});
  // The blob is a single zero byte, which would read as an empty text through a char pointer. Its
  // hex form makes it visible.
  EXPECT_EQ(column(*again, "SELECT hex(records) FROM import_rows_staging"), std::vector<std::string>{"00"});
  // The same capture is still active, so a count of two means that the second start logged
  // nothing.
  EXPECT_EQ(log.messages().size(), 2u);
}

// The two prefixes tell a caller which step failed: opening the file or creating the tables.
TEST(StoreSchema, OpeningFailuresCarryTheirTexts) {
  TempDir dir;
  // A file where the folder should be: nothing can be created below it.
  const auto blocker = dir.path() / "not-a-folder";
  { std::ofstream(blocker) << "x"; }
  auto missing = open_cache_database(blocker / "teller_cache.db");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Failed to open teller cache DB: unable to open database file");

  // A file that is not a database fails in the schema batch.
  const auto garbage = dir.path() / "garbage.db";
  { std::ofstream(garbage) << std::string(4096, 'g'); }
  // SQLite does not read the file's header until a statement needs it, so the opening itself
  // succeeds. The file must not be empty, because SQLite takes an empty file for a new database.
  // Only the prefix is compared, as the rest is not this store's own wording.
  auto broken = open_cache_database(garbage);
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().starts_with("Failed to create database tables: ")) << broken.error();
}

// The first store operation of a process, run in a child of its own. Two
// threads start at the same moment; the file is opened and migrated once.
TEST(StoreChild, DISABLED_FreshStart) {
  // The DISABLED_ prefix keeps this test out of an ordinary run. If it is started by hand without
  // the child's directory, it skips instead of touching a real store.
  const auto dir = testing::enter_child_data_dir();
  if (dir.empty()) GTEST_SKIP() << "runs only as a child of StoreSchema.FirstOperationCreatesTheStore";
  const auto file = config::data_dir() / "teller_cache.db";
  ASSERT_FALSE(std::filesystem::exists(file));
  // Both results start as failures, so a thread that never stored its answer would be noticed.
  // Each thread writes its own variable and both are read only after the joins, so no lock is
  // needed.
  Result<std::vector<teller::CachedTransaction>> first = fail("not run"), second = fail("not run");
  std::thread a([&] { first = get_all_cached_transactions(); });
  std::thread b([&] { second = get_all_cached_transactions(); });
  a.join();
  b.join();
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(first->empty());
  auto conn = db();
  ASSERT_TRUE(conn.ok());
  expect_current_schema(**conn);
}

// A process has just one first operation, and other tests in this program may already have used it
// up, so a child process runs it. The file must then lie in the directory handed to the child.
TEST(StoreSchema, FirstOperationCreatesTheStore) {
  TempDir dir;
  testing::run_child_test("StoreChild.DISABLED_FreshStart", {{testing::kChildDataDir, dir.path().string()}},
                          dir.path());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "teller_cache.db"));
}

// A data directory that cannot hold the file: every operation of the run
// fails with the opening's text, and the opening is not retried.
TEST(StoreChild, DISABLED_UnusableDataDir) {
  const char* home = std::getenv("HOME");
  // The variable is checked before anything is written, so a run by hand does not put a file into
  // the user's home folder.
  if (!std::getenv(testing::kChildDataDir) || !home) GTEST_SKIP() << "runs only as a child";
  { std::ofstream(std::filesystem::path(home) / ".wexo") << "a file in the folder's place"; }
  // The second attempt must carry the opening's text too, so the failure has to be kept for later
  // callers.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto txs = get_all_cached_transactions();
    ASSERT_FALSE(txs.ok());
    EXPECT_TRUE(txs.error().starts_with("Failed to open teller cache DB: ")) << txs.error();
  }
  // With a real folder in place of the file, a fresh attempt could succeed. A further error and a
  // missing database file together show that none was made. The error_code forms keep a file
  // system error from throwing.
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::path(home) / ".wexo", ignored);
  std::filesystem::create_directory(std::filesystem::path(home) / ".wexo", ignored);
  EXPECT_FALSE(get_all_cached_transactions().ok()) << "the failed opening is not retried";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home) / ".wexo" / "teller_cache.db"));
}

// The child leaves its process with a store that failed to open for good, so it must not share a
// process with tests that need a working one.
TEST(StoreSchema, UnusableDataDirFailsEveryOperation) {
  TempDir dir;
  testing::run_child_test("StoreChild.DISABLED_UnusableDataDir", {{testing::kChildDataDir, dir.path().string()}},
                          dir.path());
}

}  // namespace
}  // namespace wexo::teller::cache
