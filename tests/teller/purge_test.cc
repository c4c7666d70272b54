// Purging bank accounts, clearing the global caches and wiping user data.
#include "teller/cache/purge.h"

#include <gtest/gtest.h>

#include "store_fixture.h"
#include "teller/cache/result_caches.h"
#include "teller/cache/schema.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

using testing::make_tx;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Every test starts from the rows SetUp stores, and the literal counts in the assertions are
// derived from them. A row added there changes the numbers expected in several tests.
class PurgeTest : public testing::StoreTest {
 protected:
  // Account A with two transactions and their attachments, account B with one.
  void SetUp() override {
    StoreTest::SetUp();
    upsert_transactions({make_tx("a1", "A", "1", "2024-01-01"), make_tx("a2", "A", "2", "2024-01-02"),
                         make_tx("b1", "B", "3", "2024-01-03")});
    // The amounts are uneven on purpose: A owns two intelligence rows, two splits (both on a2) and
    // two balance dates, but one edit, one tag link and one note. B owns one row in each of these
    // tables, so after A is purged each of them must hold exactly 1. Apart from balance_history
    // and cached_accounts, the rows inserted here name only a tx_id, so an account's share is
    // found through its transactions.
    store_exec(
        "INSERT INTO transaction_intelligence (tx_id, category) VALUES ('a1', 'x'), ('a2', 'y'), ('b1', 'z');"
        "INSERT INTO transaction_edits (id, tx_id, op_type, op_payload_json) VALUES "
        "('e1', 'a1', 'note_set', '{}'), ('e2', 'b1', 'note_set', '{}');"
        "INSERT INTO transaction_splits (split_id, tx_id, line_no, amount, category) VALUES "
        "('s1', 'a2', 1, 1, 'c'), ('s2', 'a2', 2, 1, 'c'), ('s3', 'b1', 1, 3, 'c');"
        "INSERT INTO transaction_tag_map (tx_id, tag_id) VALUES ('a1', 'g'), ('b1', 'g');"
        "INSERT INTO transaction_notes (tx_id, note) VALUES ('a1', 'n'), ('b1', 'n');"
        "INSERT INTO tags (tag_id, name) VALUES ('g', 'tag');"
        "INSERT INTO balance_history (account_id, snapshot_date) VALUES ('A', '2024-01-01'), ('A', '2024-01-02'), "
        "('B', '2024-01-01');"
        "INSERT INTO cached_accounts (id, name) VALUES ('A', 'Checking'), ('B', 'Savings');"
        "INSERT INTO merchant_logos (domain) VALUES ('shop.example');"
        "INSERT INTO category_rules (id, stage, conditions_json, actions_json, source) VALUES "
        "('r1', 'pre', '[]', '[]', 'user');");
    ASSERT_TRUE(save_cached_analysis("k", json::object()).ok());
    ASSERT_TRUE(save_cached_insights("k", json::object()).ok());
    // Two periods give this table two rows, while the analysis and insights caches hold one each.
    ASSERT_TRUE(save_sankey_cache("2024-01", "k", json::object()).ok());
    ASSERT_TRUE(save_sankey_cache("2024-02", "k", json::object()).ok());
    // Drops whatever the set-up logged, because the tests compare the whole message list and not
    // just its last line.
    log_.clear();
  }
};

TEST_F(PurgeTest, PurgingAccountsRemovesTheirRowsAndClearsTheCaches) {
  // "unknown" owns no rows. It neither fails the purge nor counts, which is why the stats report
  // one account for a list of two.
  auto stats = purge_account_data({"A", "unknown"});
  ASSERT_TRUE(stats.ok()) << stats.error();
  // Comparing the dumped text fixes the key order as well as the numbers. For A these are a1 and
  // a2 as transactions, e1 as the edit, and s1 and s2 as splits.
  EXPECT_EQ(to_json(*stats).dump(),
            R"({"accounts":1,"transactions":2,"balance_history":2,"intelligence":2,"edits":1,"splits":2,)"
            R"("tag_map":1,"notes":1,"global_caches_cleared":4})");
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"[TellerCache] purge_account_data: 1 accounts, 2 txns, "
                                                      "2 bal_hist, 2 intel, 1 edits, 2 splits, 1 tags, 1 notes, "
                                                      "4 global caches"});
  // Account B keeps everything, and so do the tags themselves.
  for (const char* table : {"transactions", "transaction_intelligence", "transaction_edits", "transaction_tag_map",
                            "transaction_notes", "balance_history", "cached_accounts", "transaction_splits", "tags"}) {
    // What is left is B's row in each table, for example 3 - 2 = 1 transaction. The tag 'g' was
    // linked to both a1 and b1, so only A's link may go, not the tag.
    EXPECT_EQ(store_count(table), 1) << table;
  }
  for (std::string_view cache : kGlobalCaches) EXPECT_EQ(store_count(std::string(cache)), 0) << cache;
}

TEST_F(PurgeTest, EmptyListOnlyClearsTheGlobalCaches) {
  // An empty list means no account at all, not all of them, and it still succeeds.
  auto stats = purge_account_data({});
  ASSERT_TRUE(stats.ok()) << stats.error();
  EXPECT_EQ(to_json(*stats).dump(),
            R"({"accounts":0,"transactions":0,"balance_history":0,"intelligence":0,"edits":0,"splits":0,)"
            R"("tag_map":0,"notes":0,"global_caches_cleared":4})");
  EXPECT_EQ(store_count("transactions"), 3);
}

TEST_F(PurgeTest, FailingDeletionRollsTheWholePurgeBack) {
  // The trigger refuses only B's rows, so A's balance history can be deleted before the purge
  // fails. RAISE(ABORT) undoes just the failing statement and leaves an open transaction open, so
  // undoing A's deletions is up to the purge itself.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON balance_history WHEN OLD.account_id = 'B' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto stats = purge_account_data({"A", "B"});
  // Dropped before the first ASSERT, since a failing ASSERT leaves the test at once and would skip
  // the drop.
  store_exec("DROP TRIGGER temp.refuse");
  ASSERT_FALSE(stats.ok());
  EXPECT_EQ(stats.error(), "Failed to purge balance history for B: refused");
  // All three rows of each table are back, A's included, although the error names only B.
  EXPECT_EQ(store_count("transactions"), 3);
  EXPECT_EQ(store_count("transaction_intelligence"), 3);
  EXPECT_EQ(store_count("balance_history"), 3);
  EXPECT_EQ(store_count("cashflow_sankey_cache"), 2);
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(PurgeTest, FailingCacheClearRollsThePurgeBack) {
  // A row trigger fires only when there is a row to delete, so this relies on the two sankey
  // entries from SetUp. The account's own rows are not refused, which places the failure in the
  // cache step.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON cashflow_sankey_cache "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto stats = purge_account_data({"A"});
  store_exec("DROP TRIGGER temp.refuse");
  ASSERT_FALSE(stats.ok());
  EXPECT_EQ(stats.error(), "Failed to clear cashflow_sankey_cache: refused");
  EXPECT_EQ(store_count("transactions"), 3);
  EXPECT_EQ(store_count("cached_analysis"), 1);
}

TEST_F(PurgeTest, WipeEmptiesEveryUserTableButKeepsLogosAndRules) {
  ASSERT_TRUE(wipe_all_user_data().ok());
  for (std::string_view table : kUserTables) EXPECT_EQ(store_count(std::string(table)), 0) << table;
  EXPECT_EQ(store_count("merchant_logos"), 1);
  EXPECT_EQ(store_count("category_rules"), 1);
  // The 2 stands for merchant_logos and category_rules. With 27 user tables the schema list has 29
  // entries, so a table added to kTables alone fails here until it is also wiped or counted as
  // kept.
  EXPECT_EQ(kUserTables.size() + 2, kTables.size()) << "every table is either wiped or kept on purpose";
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"[TellerCache] Wiped 27 user tables"});
}

TEST_F(PurgeTest, FailingWipeLeavesEveryTableAsItWas) {
  store_exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON cached_accounts BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const Status wiped = wipe_all_user_data();
  store_exec("DROP TRIGGER temp.refuse");
  ASSERT_FALSE(wiped.ok());
  EXPECT_EQ(wiped.error(), "Failed to wipe cached_accounts: refused");
  // A failed wipe logs one line, worded differently from the returned error, whereas a failed
  // purge logs nothing.
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"[TellerCache] wipe failed for cached_accounts: refused"});
  // Tables the trigger does not touch are full too, so the wipe succeeds or fails as a whole.
  EXPECT_EQ(store_count("transactions"), 3);
  EXPECT_EQ(store_count("tags"), 1);
  EXPECT_EQ(store_count("cached_accounts"), 2);
}

}  // namespace
}  // namespace wexo::teller::cache
