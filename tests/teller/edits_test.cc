// The user's edits of a transaction's own data: the category written into
// the classification, the merchant override and the exclusion mark, each
// looping over its ids without an enclosing transaction.
#include "teller/cache/edits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

using testing::make_tx;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Runs the edit functions on three stored transactions and checks the tables with SQL. The plain
// edits write id by id, so a failure leaves the earlier ids changed, while
// override_category_recorded writes classifications and ledger rows together or not at all.
// Failures are provoked by temporary triggers that refuse one row, or by renaming a table so that
// a statement cannot be prepared. Both act on the shared store, so each has to be undone before
// the next case or query that needs the table.
class EditsTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    // The base class prepares the store, so it has to run before the rows are written.
    StoreTest::SetUp();
    upsert_transactions({make_tx("x1", "A", "-10.00", "2024-01-01"), make_tx("x2", "A", "-20.00", "2024-01-02"),
                         make_tx("x3", "A", "-30.00", "2024-01-03")});
  }
};

// Joins the four columns into one text. In SQL a NULL operand makes the whole concatenation NULL,
// so an expected "||Food|Restaurants" also proves that the two types are empty texts and not NULL.
std::string intelligence_of(const std::string& tx_id) {
  return store_text("SELECT tx_type || '|' || tx_subtype || '|' || category || '|' || subcategory "
                    "FROM transaction_intelligence WHERE tx_id = '" + tx_id + "'");
}

TEST_F(EditsTest, CategoryOverrideKeepsTheStoredTypes) {
  // Only x1 starts with a classification; its old classified_at makes a refreshed time visible
  // below.
  store_exec("INSERT INTO transaction_intelligence (tx_id, tx_type, tx_subtype, category, subcategory, classified_at) "
             "VALUES ('x1', 'debit', 'card', 'Shopping', 'Clothes', '2000-01-01 00:00:00')");
  // The three ids stand for an existing classification, a transaction without one, and an id
  // unknown to both tables.
  ASSERT_TRUE(override_category({"x1", "x2", "not-stored"}, "Food", "Restaurants").ok());
  EXPECT_EQ(intelligence_of("x1"), "debit|card|Food|Restaurants");
  EXPECT_NE(store_text("SELECT classified_at FROM transaction_intelligence WHERE tx_id = 'x1'"), "2000-01-01 00:00:00");
  EXPECT_EQ(intelligence_of("x2"), "||Food|Restaurants") << "a new classification has empty types";
  EXPECT_EQ(intelligence_of("not-stored"), "||Food|Restaurants") << "an id without a transaction gets a row too";
  // The override lives in the classification; the category column of the transaction itself is
  // left alone.
  EXPECT_EQ(store_text("SELECT category FROM transactions WHERE id = 'x1'"), "bank category");
  // An empty id list succeeds and writes nothing, so the three rows from the call above remain the
  // only ones.
  ASSERT_TRUE(override_category({}, "Rent", "").ok());
  EXPECT_EQ(store_count("transaction_intelligence"), 3);
}

TEST_F(EditsTest, TransactionColumnsTakeTheEditOfStoredIdsOnly) {
  struct Case {
    const char* name;
    std::function<Status(const std::vector<std::string>&)> edit;
    const char* column;
    const char* want;
    const char* ids_with_it;
  };
  // The cases share one store and their order matters: "include again" clears the marks that
  // "exclude" set on x1 and x3. It then finds x2 as well, because x2 was not excluded in the first
  // place.
  const Case cases[] = {
      {"merchant override", [](const auto& ids) { return set_merchant_override(ids, "Corner Café"); },
       "merchant_override", "Corner Café", "x1,x3"},
      {"exclude", [](const auto& ids) { return set_excluded(ids, 1); }, "excluded", "1", "x1,x3"},
      {"include again", [](const auto& ids) { return set_excluded(ids, 0); }, "excluded", "0", "x1,x2,x3"},
  };
  for (const Case& c : cases) {
    const Status done = c.edit({"x1", "not-stored", "x3"});
    EXPECT_TRUE(done.ok()) << c.name << ": " << done.error();
    const std::string column = c.column;
    EXPECT_EQ(store_text("SELECT GROUP_CONCAT(id) FROM transactions WHERE " + column + " = '" + c.want + "'"),
              c.ids_with_it)
        << c.name;
    EXPECT_EQ(store_count("transactions"), 3) << c.name << ": an unknown id adds no row";
    EXPECT_TRUE(c.edit({}).ok()) << c.name;
  }
  // Reads the end state through the cache's own reader: the merchant override outlives the two
  // exclusion edits, and the last case has cleared every mark.
  auto stored = get_all_cached_transactions();
  ASSERT_TRUE(stored.ok());
  for (const CachedTransaction& tx : *stored) {
    EXPECT_EQ(tx.merchant_override, tx.id == "x2" ? "" : "Corner Café") << tx.id;
    EXPECT_FALSE(tx.excluded) << tx.id;
  }
}

TEST_F(EditsTest, EditsStopAtTheFirstFailingId) {
  struct Case {
    const char* name;
    std::function<Status(const std::vector<std::string>&)> edit;
    const char* table;
    const char* trigger_event;  // of the refusal for x2
    const char* changed;        // the ids changed afterwards
    const char* prepare_error;
    const char* edit_error;
  };
  // Each case edits a different column or table, so the changes left by one case do not show in
  // the query of the next.
  const Case cases[] = {
      {"category override", [](const auto& ids) { return override_category(ids, "Food", ""); },
       "transaction_intelligence", "INSERT", "SELECT GROUP_CONCAT(tx_id) FROM transaction_intelligence",
       "Failed to prepare category override: no such table: transaction_intelligence",
       "Failed to override category: boom"},
      {"merchant override", [](const auto& ids) { return set_merchant_override(ids, "M"); }, "transactions",
       "UPDATE", "SELECT GROUP_CONCAT(id) FROM transactions WHERE merchant_override = 'M'",
       "Failed to prepare merchant override: no such table: transactions", "Failed to set merchant override: boom"},
      {"exclude", [](const auto& ids) { return set_excluded(ids, 1); }, "transactions", "UPDATE",
       "SELECT GROUP_CONCAT(id) FROM transactions WHERE excluded = 1",
       "Failed to prepare exclude update: no such table: transactions", "Failed to set excluded: boom"},
  };
  for (const Case& c : cases) {
    const std::string table = c.table;
    // The classification table names its transaction column tx_id, the transactions table id; the
    // trigger condition needs the right one.
    const std::string key = table == "transactions" ? "id" : "tx_id";
    // ABORT undoes only the statement that fired the trigger. With no enclosing transaction, the
    // finished write for x1 stays, x2 is refused, and x3 is not reached.
    store_exec("CREATE TEMP TRIGGER refuse BEFORE " + std::string(c.trigger_event) + " ON " + table + " WHEN NEW." +
               key + " = 'x2' BEGIN SELECT RAISE(ABORT, 'boom'); END");
    const Status refused = c.edit({"x1", "x2", "x3"});
    // Dropped at once, since the next case creates a trigger of the same name.
    store_exec("DROP TRIGGER refuse");
    EXPECT_EQ(refused.ok() ? "" : refused.error(), c.edit_error) << c.name;
    EXPECT_EQ(store_text(c.changed), "x1") << c.name << ": the ids before the failing one keep the change";

    // With the table renamed, preparing the statement fails before any id is handled. The name has
    // to be restored before the query below, which reads the same table.
    store_exec("ALTER TABLE " + table + " RENAME TO aside");
    const Status unprepared = c.edit({"x3"});
    store_exec("ALTER TABLE aside RENAME TO " + table);
    EXPECT_EQ(unprepared.ok() ? "" : unprepared.error(), c.prepare_error) << c.name;
    // Still x1 alone: the failed prepare changed nothing for x3.
    EXPECT_EQ(store_text(c.changed), "x1") << c.name;
  }
}

}  // namespace
}  // namespace wexo::teller::cache

namespace wexo::teller::cache {
namespace {

TEST_F(EditsTest, RecordedCategoryOverrideWritesItsLedgerRowsWithItOrNothing) {
  const json payload{{"category", "Food"}, {"subcategory", "Cafe"}};
  // One ledger row for each edited id, in the same order as the ids passed below.
  const std::vector<EditRow> ledger = {{"e1", "x1", "category_override", payload, "local_user"},
                                       {"e2", "x2", "category_override", payload, "local_user"}};
  struct Case {
    const char* name;
    const char* trigger;  // empty: none
    const char* want_error;
  };
  // Both refusals hit the second id, so there is a first id whose writes have to be undone,
  // whether the classification or the ledger row is the one that fails.
  const Case cases[] = {
      {"both written", "", ""},
      {"second classification refused",
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_intelligence WHEN NEW.tx_id = 'x2' "
       "BEGIN SELECT RAISE(ABORT, 'no x2'); END",
       "Failed to override category: no x2"},
      {"second ledger row refused",
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_edits WHEN NEW.id = 'e2' "
       "BEGIN SELECT RAISE(ABORT, 'no e2'); END",
       "Failed to insert edit: no e2"},
  };
  for (const Case& c : cases) {
    // Every case starts with both tables empty, so a count of 0 after a failure means a rollback.
    // IF EXISTS is needed because the first case has no earlier trigger to drop.
    store_exec("DELETE FROM transaction_intelligence; DELETE FROM transaction_edits; DROP TRIGGER IF EXISTS temp.refuse;");
    if (*c.trigger) store_exec(c.trigger);
    const Status done = override_category_recorded({"x1", "x2"}, "Food", "Cafe", ledger);
    if (!*c.want_error) {
      ASSERT_TRUE(done.ok()) << c.name << ": " << done.error();
      // The ordered subquery fixes the order in which GROUP_CONCAT joins the rows.
      EXPECT_EQ(store_text("SELECT GROUP_CONCAT(tx_id || '=' || category || '/' || subcategory) FROM "
                           "(SELECT * FROM transaction_intelligence ORDER BY tx_id)"),
                "x1=Food/Cafe,x2=Food/Cafe")
          << c.name;
      EXPECT_EQ(store_text("SELECT GROUP_CONCAT(id || ':' || tx_id || ':' || op_type || ':' || op_payload_json || ':' "
                           "|| actor_id) FROM (SELECT * FROM transaction_edits ORDER BY id)"),
                "e1:x1:category_override:{\"category\":\"Food\",\"subcategory\":\"Cafe\"}:local_user,"
                "e2:x2:category_override:{\"category\":\"Food\",\"subcategory\":\"Cafe\"}:local_user")
          << c.name;
    } else {
      ASSERT_FALSE(done.ok()) << c.name;
      EXPECT_EQ(done.error(), c.want_error) << c.name;
      EXPECT_EQ(store_count("transaction_intelligence"), 0) << c.name << ": the first id's change is rolled back";
      EXPECT_EQ(store_count("transaction_edits"), 0) << c.name;
    }
  }
  // The last case leaves its trigger in place, as the drop in the loop runs only at the start of a
  // case.
  store_exec("DROP TRIGGER IF EXISTS temp.refuse");
}

}  // namespace
}  // namespace wexo::teller::cache
