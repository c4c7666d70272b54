// Classifications: the writer's replacement rule, the loader, the user's
// overrides and the clearing of the automatic classifications.
#include "teller/cache/intelligence.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Exercises the classification cache through its own calls and checks the result in the store with
// plain SQL. The tests write with save_tx_intelligence, then age rows, add triggers or plant
// broken rows with raw statements, and read back with load_all_tx_intelligence or store_text.
// Refused records and unreadable rows are judged by the lines in log_, while the loader and the
// clearing are also checked through their ok state. Rows in transaction_edits decide which
// classifications survive clear_auto_tx_intelligence.
class IntelligenceTest : public testing::StoreTest {
 protected:
  // The values are pasted into the SQL text, so an id with a single quote in it would break the
  // statement.
  void add_edit(const std::string& id, const std::string& tx_id, const std::string& op_type) {
    store_exec("INSERT INTO transaction_edits (id, tx_id, op_type, op_payload_json) VALUES ('" + id + "', '" + tx_id +
               "', '" + op_type + "', '{}')");
  }
};

TEST_F(IntelligenceTest, SaveReplacesTheWholeRowAndTheLaterRecordOfAnIdWins) {
  save_tx_intelligence({{"t1", "debit", "card", "Shopping", "Clothes"}});
  // Ages the row first, because two saves within one second could carry the same stamp and hide
  // whether the second one renewed it.
  store_exec("UPDATE transaction_intelligence SET classified_at = '2000-01-01 00:00:00'");
  // The empty subtype and subcategory of t1 would expose a merge, as "card" or "Clothes" would
  // then remain. t2 comes twice in one batch and has to end as a single row with category "z".
  save_tx_intelligence({{"t1", "credit", "", "Income", ""}, {"t2", "a", "b", "c", "d"}, {"t2", "x", "y", "z", "w"}});
  auto all = load_all_tx_intelligence();
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), 2u);
  const TxIntelligence& t1 = all->at("t1");
  EXPECT_EQ(std::vector<std::string>({t1.tx_id, t1.tx_type, t1.tx_subtype, t1.category, t1.subcategory}),
            std::vector<std::string>({"t1", "credit", "", "Income", ""}));
  EXPECT_EQ(all->at("t2").category, "z");
  EXPECT_NE(store_text("SELECT classified_at FROM transaction_intelligence WHERE tx_id = 't1'"), "2000-01-01 00:00:00");
  EXPECT_TRUE(log_.messages().empty());
}

struct FailedBatchCase {
  const char* name;
  const char* raise;   // what the trigger does to the record "bad"
  const char* stored;  // the ids stored afterwards, ordered
  std::vector<std::string> log;
};

TEST_F(IntelligenceTest, AFailedRecordIsSkippedAndAFailedBatchLeavesNothingWritten) {
  // ABORT undoes just the failing insert and leaves the transaction open, so t1 and t3 stay.
  // ROLLBACK ends the transaction, so t1, already written, goes too and t3 must not slip in
  // afterwards. "kept" survives both because an earlier call saved it.
  const FailedBatchCase cases[] = {
      {"a refused record undoes only itself", "ABORT", "kept,t1,t3",
       {"[TellerCache] save_tx_intelligence failed for bad: refused"}},
      {"a failure that ends the transaction undoes the whole batch", "ROLLBACK", "kept",
       {"[TellerCache] save_tx_intelligence failed for bad: refused",
        "[TellerCache] save_tx_intelligence failed: the batch of 3 records was rolled back"}},
  };
  for (const FailedBatchCase& c : cases) {
    store_exec("DELETE FROM transaction_intelligence");
    save_tx_intelligence({{"kept", "", "", "Rent", ""}});
    log_.clear();
    // A temporary trigger (this connection only) fails the record "bad".
    store_exec(std::string("CREATE TEMP TRIGGER refuse_bad BEFORE INSERT ON transaction_intelligence WHEN ") +
               "NEW.tx_id = 'bad' BEGIN SELECT RAISE(" + c.raise + ", 'refused'); END");
    save_tx_intelligence({{"t1", "", "", "Food", ""}, {"bad", "", "", "Fun", ""}, {"t3", "", "", "Gas", ""}});
    store_exec("DROP TRIGGER temp.refuse_bad");
    // The inner ORDER BY feeds the ids to GROUP_CONCAT in a fixed order, so the comparison doesn't
    // hang on how the rows lie in the table.
    EXPECT_EQ(store_text("SELECT GROUP_CONCAT(tx_id, ',') FROM (SELECT tx_id FROM transaction_intelligence "
                         "ORDER BY tx_id)"),
              c.stored)
        << c.name;
    EXPECT_EQ(log_.messages(), c.log) << c.name;
  }
}

TEST_F(IntelligenceTest, LoaderSkipsUnreadableRows) {
  // X'01' puts a blob where the loader expects text. That costs this one row and one log line, and
  // the load as a whole still succeeds.
  store_exec("INSERT INTO transaction_intelligence (tx_id, category) VALUES ('ok', 'Food'), ('bad', X'01')");
  auto all = load_all_tx_intelligence();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 1u);
  EXPECT_TRUE(all->contains("ok"));
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 1u);
}

TEST_F(IntelligenceTest, ClearingKeepsOverriddenClassificationsOnly) {
  save_tx_intelligence({{"auto1", "", "", "Food", ""}, {"auto2", "", "", "Fun", ""}, {"user", "", "", "Rent", ""}});
  add_edit("e1", "user", "category_override");
  add_edit("e2", "user", "category_override");   // the same transaction twice counts once
  add_edit("e3", "gone", "category_override");   // an override without a classification row still counts
  add_edit("e4", "auto1", "note_set");           // other edits protect nothing
  EXPECT_EQ(manual_override_tx_ids(), (std::unordered_set<std::string>{"user", "gone"}));

  auto cleared = clear_auto_tx_intelligence();
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  // The two counts measure different things: deleted counts the rows auto1 and auto2, while
  // preserved_overrides counts the overridden ids "user" and "gone", though just one row is left.
  EXPECT_EQ(cleared->deleted, 2);
  EXPECT_EQ(cleared->preserved_overrides, 2);
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(tx_id) FROM transaction_intelligence"), "user");

  auto again = clear_auto_tx_intelligence();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->deleted, 0);
  EXPECT_EQ(store_count("transaction_intelligence"), 1);
}

}  // namespace
}  // namespace wexo::teller::cache
