// The kept list of stored transactions: served again while the store is
// unchanged, read anew after any write, whichever writer and connection made it.
#include "teller/cache/transaction_snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/connection.h"
#include "teller/cache/edits.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/purge.h"
#include "teller/cache/store_version.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

using testing::make_tx;
using testing::store_exec;

// Every field of each record, one line per record, for comparing whole lists.
std::string lines_of(const std::vector<CachedTransaction>& txs) {
  std::string out;
  for (const CachedTransaction& tx : txs) {
    for (const std::string* field :
         {&tx.id, &tx.account_id.str(), &tx.amount, &tx.date.str(), &tx.description, &tx.category.str(),
          &tx.counterparty.str(), &tx.tx_type.str(), &tx.status.str(), &tx.merchant_override.str(),
          &tx.source_type.str(), &tx.import_job_id.str()}) {
      out += *field + "|";
    }
    out += tx.excluded ? "excluded\n" : "kept\n";
  }
  return out;
}

std::string fresh_lines() {
  auto fresh = ensure_cached_transactions();
  return fresh ? lines_of(*fresh) : "<" + fresh.error() + ">";
}

SharedTransactions shared() {
  auto list = shared_cached_transactions();
  EXPECT_TRUE(list.ok()) << list.error();
  return list ? *list : SharedTransactions();
}

class TransactionSnapshotTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    upsert_transactions({make_tx("t1", "A", "-10.00", "2024-01-01"), make_tx("t2", "A", "-20.00", "2024-01-02"),
                         make_tx("t3", "B", "-30.00", "2024-01-03", "pending")});
    save_tx_intelligence({{"t1", "debit", "card", "Groceries", ""}});
  }
};

TEST_F(TransactionSnapshotTest, AnUnchangedStoreGivesTheKeptList) {
  const SharedTransactions first = shared();
  ASSERT_TRUE(first);
  EXPECT_EQ(lines_of(*first), fresh_lines());
  EXPECT_EQ(first->size(), 3u);
  EXPECT_EQ(shared().get(), first.get()) << "nothing was written, so nothing is read again";
}

TEST_F(TransactionSnapshotTest, TheKeptListIsGivenWhileAnotherOperationHoldsTheStore) {
  const SharedTransactions first = shared();
  ASSERT_TRUE(first);
  std::future<Result<SharedTransactions>> reading;
  std::future_status status;
  {
    auto held = db();
    ASSERT_TRUE(held.ok()) << held.error();
    reading = std::async(std::launch::async, [] { return shared_cached_transactions(); });
    status = reading.wait_for(std::chrono::seconds(10));
  }  // the hold ends here, so that a reading that waited for it can finish
  EXPECT_EQ(status, std::future_status::ready) << "the unchanged store's version waited for the store's lock";
  const Result<SharedTransactions> list = reading.get();
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(list->get(), first.get());
}

TEST_F(TransactionSnapshotTest, AnEmptyStoreGivesAnEmptyList) {
  ASSERT_TRUE(wipe_all_user_data().ok());
  const SharedTransactions list = shared();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

struct WriteCase {
  const char* name;
  std::function<void()> write;
  bool through_the_stores_connection = true;
};

// Every writer of what the list shows: the bank rows, the classifications,
// the user's edits, the removals, a raw statement, and another connection.
const WriteCase kWrites[] = {
    {"a new transaction", [] { upsert_transactions({make_tx("t4", "A", "-40.00", "2024-01-04")}); }},
    {"a changed amount", [] { upsert_transactions({make_tx("t2", "A", "-25.00", "2024-01-02")}); }},
    {"the posted twin of a pending one", [] { upsert_transactions({make_tx("t5", "B", "30.00", "2024-01-03")}); }},
    {"an exclusion", [] { ASSERT_TRUE(set_excluded({"t2"}, 1).ok()); }},
    {"a merchant override", [] { ASSERT_TRUE(set_merchant_override({"t3"}, "Corner Shop").ok()); }},
    {"a category override", [] { ASSERT_TRUE(override_category({"t2"}, "Dining", "").ok()); }},
    {"a classification", [] { save_tx_intelligence({{"t3", "debit", "card", "Travel", ""}}); }},
    {"cleared classifications", [] { ASSERT_TRUE(clear_auto_tx_intelligence().ok()); }},
    {"a purged account", [] { ASSERT_TRUE(purge_account_data({"B"}).ok()); }},
    {"wiped user data", [] { ASSERT_TRUE(wipe_all_user_data().ok()); }},
    {"a raw statement", [] { store_exec("UPDATE transactions SET description = 'Renamed' WHERE id = 't1'"); }},
    {"another connection",
     [] {
       auto other = open_cache_database(store_file());
       ASSERT_TRUE(other.ok()) << other.error();
       ASSERT_TRUE(other->exec("UPDATE transactions SET date = '2024-02-01' WHERE id = 't1'").ok());
     },
     false},
    {"a dropped and remade classification table", [] {
       // Dropping a table removes its rows without counting them as
       // changes; only the schema's version moves.
       std::vector<std::string> definitions;
       {
         auto conn = db();
         ASSERT_TRUE(conn.ok()) << conn.error();
         auto stmt = (*conn)->prepare(
             "SELECT sql FROM sqlite_master WHERE tbl_name = 'transaction_intelligence' AND sql IS NOT NULL "
             "ORDER BY type = 'index'");
         ASSERT_TRUE(stmt.ok()) << stmt.error();
         while (stmt->step() == SQLITE_ROW) {
           definitions.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), 0)));
         }
       }
       ASSERT_FALSE(definitions.empty());
       store_exec("DROP TABLE transaction_intelligence");
       for (const std::string& sql : definitions) store_exec(sql);
     }},
};

TEST_F(TransactionSnapshotTest, EveryWriteIsSeenByTheNextRead) {
  for (const WriteCase& c : kWrites) {
    SCOPED_TRACE(c.name);
    SetUp();
    const SharedTransactions before = shared();
    ASSERT_TRUE(before);
    const std::string before_lines = lines_of(*before);
    ASSERT_EQ(shared().get(), before.get());

    c.write();
    const SharedTransactions after = shared();
    ASSERT_TRUE(after);
    EXPECT_NE(after.get(), before.get()) << c.name;
    EXPECT_EQ(lines_of(*after), fresh_lines()) << c.name;
    EXPECT_NE(lines_of(*after), before_lines) << c.name << ": the write changed the list";
    EXPECT_EQ(lines_of(*before), before_lines) << c.name << ": a list already handed out stays as it was";
    EXPECT_EQ(shared().get(), after.get()) << c.name << ": the new list is kept in turn";
  }
}

// A write through the store's own connection lets go of the list it made
// stale at once, rather than leaving it resident until the next call; a
// read leaves it kept.
TEST_F(TransactionSnapshotTest, AWriteOfThisProcessLetsGoOfTheStaleListAtOnce) {
  for (const WriteCase& c : kWrites) {
    if (!c.through_the_stores_connection) continue;
    SCOPED_TRACE(c.name);
    SetUp();
    const std::weak_ptr<const std::vector<CachedTransaction>> kept = shared();
    ASSERT_FALSE(kept.expired()) << "the list is kept";
    ASSERT_TRUE(get_all_cached_transactions().ok());
    ASSERT_FALSE(kept.expired()) << "a read leaves the list kept";
    c.write();
    EXPECT_TRUE(kept.expired()) << c.name;
    const SharedTransactions after = shared();
    ASSERT_TRUE(after);
    EXPECT_EQ(lines_of(*after), fresh_lines()) << c.name;
  }
}

// A writer lets go of stale values while a reader makes the list anew; the
// two never wait on each other for ever, and the last list read is current.
TEST_F(TransactionSnapshotTest, WritesBesideAReaderMakingTheListBothFinish) {
  std::atomic<bool> writing{true};
  std::future<int> reader = std::async(std::launch::async, [&writing] {
    int reads = 0;
    while (writing.load()) {
      EXPECT_TRUE(shared_cached_transactions().ok());
      ++reads;
    }
    return reads;
  });
  for (int i = 0; i < 40; ++i) upsert_transactions({make_tx("w" + std::to_string(i), "A", "-1.00", "2024-02-01")});
  writing.store(false);
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_GT(reader.get(), 0);
  const SharedTransactions last = shared();
  ASSERT_TRUE(last);
  EXPECT_EQ(lines_of(*last), fresh_lines());
}

// The values of the store's version now stay; the others go.
TEST_F(TransactionSnapshotTest, OnlyTheValuesOfAnotherVersionAreLetGo) {
  const auto now = read_store_version();
  ASSERT_TRUE(now.ok()) << now.error();
  const auto made = [](const char* text) { return [text] { return Result<std::string>(std::string(text)); }; };
  KeptWhileUnchanged<std::string> current, stale;
  const std::weak_ptr<const std::string> kept_current = *current.get(*now, made("current"));
  const std::weak_ptr<const std::string> kept_stale =
      *stale.get(StoreVersion{now->data_version - 1}, made("stale"));
  ASSERT_FALSE(kept_stale.expired());
  drop_stale_kept_values();
  EXPECT_FALSE(kept_current.expired());
  EXPECT_TRUE(kept_stale.expired());
}

// A stale value is let go before the next one is made, so that the two are
// never held at once; a caller still holding the stale one keeps it.
TEST(KeptWhileUnchanged, TheStaleValueGoesBeforeTheNextIsMade) {
  KeptWhileUnchanged<std::string> kept;
  const auto made = [](const char* text) { return [text] { return Result<std::string>(std::string(text)); }; };
  auto first = kept.get(StoreVersion{1}, made("first"));
  ASSERT_TRUE(first.ok());
  std::weak_ptr<const std::string> stale = *first;
  first = fail("let go");
  bool stale_gone_while_making = false;
  auto second = kept.get(StoreVersion{2}, [&] {
    stale_gone_while_making = stale.expired();
    return Result<std::string>(std::string("second"));
  });
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(stale_gone_while_making);
  EXPECT_EQ(**second, "second");

  // Held by a caller, the stale value stays whole for that caller.
  auto third = kept.get(StoreVersion{3}, made("third"));
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(**second, "second");
  EXPECT_EQ(**kept.get(StoreVersion{3}, made("unused")), "third");
}

}  // namespace
}  // namespace wexo::teller::cache
