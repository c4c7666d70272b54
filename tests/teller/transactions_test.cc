// Stored transactions: the writer's insert and update rules, the readers'
// mapping, and the pending-twin rule of the common loader.
#include "teller/cache/transactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::make_tx;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Most tests store records with upsert_transactions, plant column values by SQL that the writer
// would not produce, and compare what the readers return with the raw columns. The captured log
// counts as part of the result: skipped rows and failed writes must be reported, and a clean run
// must stay silent. The twin rule is also tested alone, on plain vectors without a store.
class TransactionsTest : public testing::StoreTest {};

// Keeps the order of the records, so comparing the ids checks the sorting as well as the
// selection.
std::vector<std::string> ids_of(const std::vector<CachedTransaction>& txs) {
  std::vector<std::string> ids;
  for (const auto& tx : txs) ids.push_back(tx.id);
  return ids;
}

// Stores the id t1 twice. The second record takes the update path, where the bank's values replace
// the old ones while the exclusion, the merchant override, the source, the import job and the
// fetch time stay.
TEST_F(TransactionsTest, UpdateReplacesBankFieldsAndKeepsTheUsersAndTheSourcesFields) {
  CachedTransaction imported = make_tx("t1", "a1", "-12.50", "2024-03-01", "pending");
  imported.source_type = "csv_import";
  imported.import_job_id = "imp_job_1";
  upsert_transactions({imported});
  // The fetch time is moved far into the past so that an update that refreshed it would be
  // noticed; a time from this same second could look unchanged.
  store_exec("UPDATE transactions SET excluded = 1, merchant_override = 'My Cafe', fetched_at = '2000-01-01 00:00:00'");

  // The account changes along with the other fields, which shows that the id alone decides which
  // row is updated.
  CachedTransaction resynced = make_tx("t1", "a2", "-12.75", "2024-03-02", "posted");
  resynced.description = "New description";
  resynced.category = "dining";
  resynced.counterparty = "Cafe";
  resynced.tx_type = "debit";
  resynced.source_type = "teller";  // a later record cannot change the source
  upsert_transactions({resynced});

  auto txs = get_all_cached_transactions();
  ASSERT_TRUE(txs.ok()) << txs.error();
  ASSERT_EQ(txs->size(), 1u);
  const CachedTransaction& tx = txs->front();
  EXPECT_EQ(tx.account_id, "a2");
  EXPECT_EQ(tx.amount, "-12.75");
  EXPECT_EQ(tx.date, "2024-03-02");
  EXPECT_EQ(tx.description, "New description");
  EXPECT_EQ(tx.counterparty, "Cafe");
  EXPECT_EQ(tx.tx_type, "debit");
  EXPECT_EQ(tx.status, "posted");
  EXPECT_EQ(tx.category, "Uncategorized") << "the bank's category is never read back";
  // The column does take the new category. The reader gives Uncategorized because it takes the
  // category from transaction_intelligence, which has no row for t1.
  EXPECT_EQ(store_text("SELECT category FROM transactions"), "dining");
  EXPECT_TRUE(tx.excluded);
  EXPECT_EQ(tx.merchant_override, "My Cafe");
  EXPECT_EQ(tx.source_type, "csv_import");
  EXPECT_EQ(tx.import_job_id, "imp_job_1");
  EXPECT_EQ(store_text("SELECT fetched_at FROM transactions"), "2000-01-01 00:00:00");
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(TransactionsTest, NewBankRowTakesTheDefaults) {
  upsert_transactions({CachedTransaction::from_teller({"t9", "10.00", "2024-01-05", "Deposit", "income", "Employer",
                                                       "ach", "posted", "acct"})});
  // Joining with || yields NULL if any part is NULL, so a match also proves that each column is
  // filled. The expected text reads: source teller, empty import job, excluded 0, empty override,
  // and 1 for a fetch time within the last minute.
  EXPECT_EQ(store_text("SELECT source_type || '|' || import_job_id || '|' || excluded || '|' || merchant_override "
                       "|| '|' || (fetched_at BETWEEN datetime('now', '-1 minute') AND datetime('now')) FROM transactions"),
            "teller||0||1");
}

TEST_F(TransactionsTest, FailingRecordIsSkippedLoggedAndCounted) {
  // A temporary trigger (this connection only) refuses one id.
  store_exec("CREATE TEMP TRIGGER refuse_bad BEFORE INSERT ON transactions WHEN NEW.id = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // ABORT undoes only the statement that failed, and the writer goes on to the next record, so t1
  // and t3 are stored around the refused one.
  const std::vector<std::string> failed =
      upsert_transactions({make_tx("t1", "a", "1", "2024-01-01"), make_tx("bad", "a", "2", "2024-01-02"),
                           make_tx("t3", "a", "3", "2024-01-03")});
  // A temporary trigger lasts as long as its connection, so it is dropped by hand.
  store_exec("DROP TRIGGER temp.refuse_bad");
  EXPECT_EQ(failed, std::vector<std::string>{"bad"}) << "the ids not stored";
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(id, ',') FROM (SELECT id FROM transactions ORDER BY id)"), "t1,t3");
  // One line for each failing record with the database's own message, then one summary: 1 failed
  // of 3 given.
  EXPECT_EQ(log_.messages(), (std::vector<std::string>{
                                 "[TellerCache] upsert_transactions failed for tx bad: refused",
                                 "[TellerCache] upsert_transactions: 1/3 rows failed",
                             }));
  // An empty batch reports no failed ids, logs nothing and leaves the two stored rows alone.
  log_.clear();
  EXPECT_TRUE(upsert_transactions({}).empty());
  EXPECT_TRUE(log_.messages().empty());
  EXPECT_EQ(store_count("transactions"), 2);
}

// Separates faults that cost the whole row from those that only cost a value. A blob as
// description or category drops the row with a log line; a missing or empty category becomes
// Uncategorized, and a flag that is text reads as false.
TEST_F(TransactionsTest, ReadersMapCategoriesAndSkipRowsThatCannotBeRead) {
  upsert_transactions({make_tx("none", "a", "-1", "2024-01-04"), make_tx("empty", "a", "-2", "2024-01-03"),
                       make_tx("food", "a", "-3", "2024-01-02"), make_tx("other", "b", "-4", "2024-01-05"),
                       make_tx("blob", "a", "-5", "2024-01-01"), make_tx("flag", "a", "-6", "2024-01-01")});
  upsert_transactions({make_tx("badcat", "a", "-7", "2024-01-01")});
  // The classification orphan names no stored transaction and must not produce a record. SQLite
  // keeps 'yes' as text even in an integer column, so flag really reaches the reader with a value
  // that is no integer.
  store_exec("INSERT INTO transaction_intelligence (tx_id, category) VALUES ('empty', ''), ('food', 'Groceries'), "
             "('badcat', X'01'), ('orphan', 'Travel');"
             "UPDATE transactions SET description = X'00FF' WHERE id = 'blob';"
             "UPDATE transactions SET excluded = 'yes' WHERE id = 'flag';");

  auto all = get_all_cached_transactions();
  ASSERT_TRUE(all.ok()) << all.error();
  // Newest date first, from other on 2024-01-05 down to flag on 2024-01-01. The rows blob and
  // badcat share that last date and are missing.
  EXPECT_EQ(ids_of(*all), (std::vector<std::string>{"other", "none", "empty", "food", "flag"}));
  for (const auto& tx : *all) {
    EXPECT_EQ(tx.category, tx.id == "food" ? "Groceries" : "Uncategorized") << tx.id;
    EXPECT_FALSE(tx.excluded) << tx.id << ": a flag that is no integer reads as false";
  }
  // The order of the two lines is checked too: the unreadable description is reported before the
  // unreadable category.
  EXPECT_EQ(log_.messages(), (std::vector<std::string>{
                                 "[TellerCache] skipped row: column 4 (description) holds a blob, not text",
                                 "[TellerCache] skipped row: the classification of badcat holds a category that is "
                                 "not text",
                             }));
  // Cleared so that the count of 2 below comes from the account reader alone.
  log_.clear();

  auto account = get_cached_transactions("a");
  ASSERT_TRUE(account.ok());
  EXPECT_EQ(ids_of(*account), (std::vector<std::string>{"none", "empty", "food", "flag"}));
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 2u) << "the account reader skips the same rows";

  auto ids = cached_tx_ids_for_account("b");
  ASSERT_TRUE(ids.ok());
  EXPECT_EQ(*ids, (std::unordered_set<std::string>{"other"}));
  // An unknown account is no error; it gives an empty set.
  auto no_ids = cached_tx_ids_for_account("nobody");
  ASSERT_TRUE(no_ids.ok());
  EXPECT_TRUE(no_ids->empty());
}

// The rowids include a negative one and one above the 32-bit limit of 2147483647, so a reader that
// narrowed them or assumed that they start at 1 would lose or misplace rows. By date the result
// must be new, then mid and mid2, then old.
TEST_F(TransactionsTest, ReaderOrdersByDateWhateverTheRowids) {
  // Rowids far apart (as after purges) and out of date order.
  store_exec("INSERT INTO transactions (rowid, id, account_id, amount, date, description) VALUES "
             "(7, 'mid', 'a', '1', '2024-02-01', 'd'), (90000000, 'old', 'a', '1', '2023-01-01', 'd'), "
             "(-5, 'new', 'a', '1', '2025-01-01', 'd'), (3000000000, 'mid2', 'a', '1', '2024-02-01', 'd');"
             "INSERT INTO transaction_intelligence (tx_id, category) VALUES ('old', 'Travel')");
  auto all = get_all_cached_transactions();
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), 4u);
  EXPECT_EQ(all->front().id, "new");
  EXPECT_EQ(all->back().id, "old");
  // The classification belongs to old by its tx_id; the rowids of the two tables have nothing to
  // do with each other.
  EXPECT_EQ(all->back().category, "Travel");
  // Both rows have the same date. They are compared as a set, which leaves their order to each
  // other open.
  EXPECT_EQ((std::set<std::string>{(*all)[1].id, (*all)[2].id}), (std::set<std::string>{"mid", "mid2"}));
}

TEST_F(TransactionsTest, ConversionsCopyTheNineBankFields) {
  // All nine values differ, so a field lost or swapped in one direction only changes the
  // comparison at the end.
  const TellerTransaction bank{"id1", "-3.10", "2024-02-02", "Desc", "cat", "Party", "card", "pending", "acct"};
  CachedTransaction cached = CachedTransaction::from_teller(bank);
  EXPECT_FALSE(cached.excluded);
  EXPECT_EQ(cached.merchant_override, "");
  EXPECT_EQ(cached.source_type, "teller");
  // Set before converting back, to show that a changed user field leaves the nine bank fields as
  // they were.
  cached.excluded = true;
  // The conversion back is called on a moved record, so cached must not be used after this line.
  const TellerTransaction back = std::move(cached).into_teller();
  const auto fields = [](const TellerTransaction& t) {
    return std::vector<std::string>{t.id,       t.amount,       t.date,    t.description, t.category,
                                    t.counterparty, t.tx_type, t.status, t.account_id};
  };
  EXPECT_EQ(fields(back), fields(bank));
}

struct TwinCase {
  const char* name;
  std::vector<CachedTransaction> txs;
  std::vector<std::string> kept;
};

// A pending record goes when a posted one has the same account, date and amount text without
// leading minus signs; both status words must match in case. In the case with five records, q
// removes p1 ("7") and also p2 ("-7"), x stays because no posted record has "8", and q2 stays
// because posted records are never removed.
TEST(PendingTwins, PendingRecordWithAPostedTwinIsRemoved) {
  const TwinCase cases[] = {
      {"signs differ",
       {make_tx("p", "A", "-40.00", "2024-03-01", "pending"), make_tx("q", "A", "40.00", "2024-03-01")},
       {"q"}},
      {"posted negative",
       {make_tx("p", "A", "12.50", "2024-03-01", "pending"), make_tx("q", "A", "-12.50", "2024-03-01")},
       {"q"}},
      {"several minus signs", {make_tx("p", "A", "--5", "2024-03-01", "pending"), make_tx("q", "A", "5", "2024-03-01")},
       {"q"}},
      {"other date",
       {make_tx("p", "A", "-40.00", "2024-03-01", "pending"), make_tx("q", "A", "40.00", "2024-03-02")},
       {"p", "q"}},
      {"other account",
       {make_tx("p", "A", "-40.00", "2024-03-01", "pending"), make_tx("q", "B", "40.00", "2024-03-01")},
       {"p", "q"}},
      {"other amount text",
       {make_tx("p", "A", "40.0", "2024-03-01", "pending"), make_tx("q", "A", "40.00", "2024-03-01")},
       {"p", "q"}},
      {"status case matters",
       {make_tx("p", "A", "1", "2024-03-01", "Pending"), make_tx("q", "A", "1", "2024-03-01")},
       {"p", "q"}},
      {"posted status case matters",
       {make_tx("p", "A", "1", "2024-03-01", "pending"), make_tx("q", "A", "1", "2024-03-01", "Posted")},
       {"p", "q"}},
      {"one posted removes every pending twin, order kept",
       {make_tx("p1", "A", "7", "2024-03-01", "pending"), make_tx("x", "A", "8", "2024-03-01", "pending"),
        make_tx("q", "A", "7", "2024-03-01"), make_tx("p2", "A", "-7", "2024-03-01", "pending"),
        make_tx("q2", "A", "7", "2024-03-01")},
       {"x", "q", "q2"}},
      {"posted twins are never removed", {make_tx("q", "A", "7", "2024-03-01"), make_tx("r", "A", "-7", "2024-03-01")},
       {"q", "r"}},
  };
  for (const TwinCase& c : cases) {
    // The function edits the vector in place, so it gets a copy; the size of the original is
    // needed for the count below.
    auto txs = c.txs;
    const std::size_t removed = remove_pending_twins(txs);
    EXPECT_EQ(ids_of(txs), c.kept) << c.name;
    // With five records given and three kept, for instance, the function must return 2.
    EXPECT_EQ(removed, c.txs.size() - c.kept.size()) << c.name;
  }
}

TEST_F(TransactionsTest, LoaderDropsPendingTwinsAndLogsTheirNumber) {
  // Record p has its posted twin q on the same day. Record r has the same amount one day later,
  // where nothing is posted, so it stays and comes first as the newest.
  upsert_transactions({make_tx("p", "A", "-40.00", "2024-03-01", "pending"), make_tx("q", "A", "40.00", "2024-03-01"),
                       make_tx("r", "A", "-40.00", "2024-03-02", "pending")});
  auto txs = ensure_cached_transactions();
  ASSERT_TRUE(txs.ok()) << txs.error();
  EXPECT_EQ(ids_of(*txs), (std::vector<std::string>{"r", "q"}));
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"[Teller] ensure_cached: dedup dropped 1 pending twins"});
  log_.clear();
  // Without p no pending record has a twin, although r is still pending. The message depends on
  // the number dropped, not on pending records being present.
  store_exec("DELETE FROM transactions WHERE id = 'p'");
  ASSERT_TRUE(ensure_cached_transactions().ok());
  EXPECT_TRUE(log_.messages().empty()) << "nothing dropped, nothing logged";
}

}  // namespace
}  // namespace wexo::teller::cache
