// The store's lock and the durability of its writes: concurrent callers,
// the re-entrancy check, the poisoned lock, and a writer killed at random
// moments.
#include "teller/cache/connection.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "store_fixture.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

using testing::LogCapture;
using testing::make_tx;
using testing::store_count;
using testing::TempDir;

class StoreLockTest : public testing::StoreTest {};

TEST_F(StoreLockTest, ConcurrentWritersAndReadersSeeWholeBatches) {
  constexpr int kThreads = 8, kBatches = 25, kRows = 20;
  std::vector<std::thread> threads;
  std::atomic<int> torn_reads{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &torn_reads] {
      for (int b = 0; b < kBatches; ++b) {
        std::vector<CachedTransaction> batch;
        const std::string account = "t" + std::to_string(t) + "b" + std::to_string(b);
        for (int r = 0; r < kRows; ++r) batch.push_back(make_tx(account + "r" + std::to_string(r), account, "1", "2024-01-01"));
        upsert_transactions(batch);
        auto seen = get_cached_transactions(account);
        if (!seen || seen->size() != kRows) ++torn_reads;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(torn_reads.load(), 0);
  EXPECT_EQ(store_count("transactions"), kThreads * kBatches * kRows);
  EXPECT_TRUE(log_.messages().empty());
}

#ifndef NDEBUG
TEST(StoreLockDeathTest, TakingTheLockTwiceOnOneThreadIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto outer = db();
        auto inner = db();
      },
      "not re-entrant");
}
#endif

// A holder that leaves by an exception poisons the lock: its transaction is
// rolled back, and every later acquisition logs the mark and goes on.
TEST(StoreChild, DISABLED_PoisonedLock) {
  if (testing::enter_child_data_dir().empty()) GTEST_SKIP() << "runs only as a child of StoreLock.PoisonedLock";
  LogCapture log;
  try {
    auto conn = db();
    ASSERT_TRUE(conn.ok());
    auto txn = Transaction::begin(**conn);
    ASSERT_TRUE(txn.ok());
    ASSERT_TRUE((*conn)->exec("INSERT INTO transactions (id, account_id, amount, date, description) "
                              "VALUES ('x', 'a', '1', '2024-01-01', 'd')")
                    .ok());
    throw std::runtime_error("failure inside the store");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(log.messages().empty());
  for (int i = 0; i < 2; ++i) {
    auto txs = get_all_cached_transactions();
    ASSERT_TRUE(txs.ok()) << txs.error();
    EXPECT_TRUE(txs->empty()) << "the unfinished transaction was rolled back";
  }
  EXPECT_EQ(log.messages(), std::vector<std::string>(2, "[TellerCache] Mutex was poisoned — recovering"));
}

TEST(StoreLock, PoisonedLock) {
  TempDir dir;
  testing::run_child_test("StoreChild.DISABLED_PoisonedLock", {{testing::kChildDataDir, dir.path().string()}},
                          dir.path());
}

// ---------------------------------------------------------------------------
// Durability. The child stores batch n as one call: 100 new rows of account
// "batch-n" and an update of the 100 rows of batch n-1 (amount "n"). After
// any kill, every batch must be whole, and batch n-1 must carry the update
// exactly when batch n is there.

constexpr int kBatchRows = 100;

std::string batch_account(long n) { return "batch-" + std::to_string(n); }

std::vector<CachedTransaction> rows_of_batch(long n, const std::string& amount) {
  std::vector<CachedTransaction> rows;
  for (int i = 0; i < kBatchRows; ++i) {
    rows.push_back(make_tx(batch_account(n) + "-" + std::to_string(i), batch_account(n), amount, "2024-01-01"));
  }
  return rows;
}

TEST(StoreChild, DISABLED_UpsertBatchesUntilKilled) {
  const auto dir = testing::enter_child_data_dir();
  if (dir.empty()) GTEST_SKIP() << "runs only as a child of StoreDurability.KilledWriterLeavesWholeBatches";
  long next = std::stol(testing::store_text(
                  "SELECT COALESCE(MAX(CAST(substr(account_id, 7) AS INTEGER)), 0) FROM transactions")) + 1;
  for (const long first = next;; ++next) {
    auto batch = rows_of_batch(next, "0");
    if (next > 1) {
      auto previous = rows_of_batch(next - 1, std::to_string(next));
      batch.insert(batch.end(), previous.begin(), previous.end());
    }
    upsert_transactions(batch);
    // After the first batch of this child: tell the parent that it may kill
    // from now on, and where this child's HOME is.
    if (next == first) std::ofstream(dir / ("started-" + std::to_string(getpid()))) << std::getenv("HOME");
  }
}

// Checks the store file in `dir` through a connection of its own; returns
// the number of batches in it.
long check_store(const std::filesystem::path& dir, int kill) {
  auto conn = open_cache_database(dir / "teller_cache.db");
  EXPECT_TRUE(conn.ok()) << "kill " << kill << ": " << conn.error();
  if (!conn) return -1;
  auto integrity = conn->prepare("PRAGMA integrity_check");
  EXPECT_TRUE(integrity.ok() && integrity->step() == SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(integrity->get(), 0)), "ok") << "kill " << kill;
  auto batches = conn->prepare(
      "SELECT CAST(substr(account_id, 7) AS INTEGER) AS n, COUNT(*), COUNT(DISTINCT amount), MIN(amount) "
      "FROM transactions GROUP BY account_id ORDER BY n");
  EXPECT_TRUE(batches.ok());
  if (!batches) return -1;
  std::vector<std::pair<long, std::string>> seen;  // batch, its one amount
  while (batches->step() == SQLITE_ROW) {
    const long n = sqlite3_column_int64(batches->get(), 0);
    EXPECT_EQ(sqlite3_column_int(batches->get(), 1), kBatchRows) << "kill " << kill << ": batch " << n << " is torn";
    EXPECT_EQ(sqlite3_column_int(batches->get(), 2), 1) << "kill " << kill << ": batch " << n << " half updated";
    seen.emplace_back(n, reinterpret_cast<const char*>(sqlite3_column_text(batches->get(), 3)));
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, static_cast<long>(i + 1)) << "kill " << kill << ": batches are stored in order";
    const std::string expected = i + 1 < seen.size() ? std::to_string(seen[i].first + 1) : "0";
    EXPECT_EQ(seen[i].second, expected) << "kill " << kill << ": batch " << seen[i].first;
  }
  return static_cast<long>(seen.size());
}

TEST(StoreDurability, KilledWriterLeavesWholeBatches) {
  TempDir dir;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 40000);
  constexpr int kKills = 32;
  long batches = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    const pid_t pid = testing::spawn_self("StoreChild.DISABLED_UpsertBatchesUntilKilled",
                                          {{testing::kChildDataDir, dir.path().string()}},
                                          dir.path() / "child-output.txt");
    ASSERT_GT(pid, 0);
    const auto started = dir.path() / ("started-" + std::to_string(pid));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(std::filesystem::exists(started)) << testing::read_file(dir.path() / "child-output.txt");
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(testing::wait_child(pid), 128 + SIGKILL) << testing::read_file(dir.path() / "child-output.txt");
    std::error_code ignored;
    std::filesystem::remove_all(testing::read_file(started), ignored);  // the child's own HOME
    std::filesystem::remove(started, ignored);

    const long now = check_store(dir.path(), kill);
    ASSERT_GT(now, batches) << "kill " << kill << ": a committed batch was lost";
    batches = now;
  }
}

}  // namespace
}  // namespace wexo::teller::cache
