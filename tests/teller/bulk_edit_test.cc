// The bulk edit: its selection, its five kinds of change, its error list and
// its ledger rows, over a real store.
#include "teller/edits/bulk_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::transaction_edits {
namespace {

using testing::make_tx;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

class BulkEditTest : public testing::StoreTest {
 protected:
  // Three transactions on three dates over two accounts, so a selection can be told from its ids
  // alone: account A gives a3 and a1, newest first gives a3 b2 a1. Only b2 has COFFEE in its
  // description, which the merchant filter case needs.
  void SetUp() override {
    StoreTest::SetUp();
    auto b2 = make_tx("b2", "B", "-20.00", "2024-01-02");
    b2.description = "COFFEE HOUSE";
    cache::upsert_transactions({make_tx("a1", "A", "-10.00", "2024-01-01"), b2,
                                make_tx("a3", "A", "-30.00", "2024-01-03")});
  }
};

// Joins the payloads of one kind of ledger row as "id=payload", parted by spaces. The inner query
// puts the rows in insertion order before they are joined, and IFNULL turns the NULL of an empty
// group into an empty text. The op_type is pasted between quotes, so it must not contain one.
std::string ledger_of(const std::string& op_type) {
  return store_text("SELECT IFNULL(GROUP_CONCAT(tx_id || '=' || op_payload_json, ' '), '') FROM (SELECT * FROM "
                    "transaction_edits WHERE op_type = '" + op_type + "' ORDER BY rowid)");
}

TEST_F(BulkEditTest, SelectionComesFromTheIdsOrTheFilter) {
  struct Case {
    const char* name;
    json request;
    const char* want_affected_ids;  // the bulk_edit ledger's ids, in order
  };
  // In the first case the number 1 is dropped because it is no string, while the repeated a3 and
  // the unknown "ghost" both stay in the selection. An empty id array still counts as a given
  // selection; a tx_ids of another type does not, and the filter decides.
  const Case cases[] = {
      {"explicit ids with duplicates, others skipped", {{"tx_ids", {"a3", 1, "a3", "ghost"}}, {"operations", json::object()}},
       "a3 a3 ghost"},
      {"empty ids win over a filter", {{"tx_ids", json::array()}, {"filter", {{"account_id", "A"}}}}, ""},
      {"no ids and no filter select all, newest first", json::object(), "a3 b2 a1"},
      {"ids as a string leave it to the filter", {{"tx_ids", "a1"}, {"filter", {{"account_id", "A"}}}}, "a3 a1"},
      {"filter by merchant", {{"filter", {{"merchant", "coffee"}}}}, "b2"},
      {"filter that is not an object", {{"filter", "A"}}, "a3 b2 a1"},
      {"request that is not an object", json::array({"a1"}), "a3 b2 a1"},
  };
  for (const Case& c : cases) {
    // Each case must read only the rows of its own edit, as the query below takes in the whole
    // ledger.
    store_exec("DELETE FROM transaction_edits");
    const json answer = bulk_edit(c.request);
    EXPECT_EQ(answer["ok"], true) << c.name;
    EXPECT_FALSE(answer.contains("errors")) << c.name;
    EXPECT_EQ(store_text("SELECT IFNULL(GROUP_CONCAT(tx_id, ' '), '') FROM (SELECT tx_id FROM transaction_edits "
                         "WHERE op_type = 'bulk_edit' ORDER BY rowid)"),
              c.want_affected_ids)
        << c.name;
    const std::string ids = c.want_affected_ids;
    // Ids are counted by the spaces between them: "a3 a3 ghost" has two spaces, so three ids. The
    // empty text has no space either and would count as one, hence its own branch.
    const std::size_t count = ids.empty() ? 0 : std::count(ids.begin(), ids.end(), ' ') + 1;
    EXPECT_EQ(answer["affected"], count) << c.name;
  }
}

TEST_F(BulkEditTest, EmptySelectionAnswersAtOnce) {
  const json answer = bulk_edit({{"tx_ids", json::array()}, {"operations", {{"excluded", true}}}});
  // Comparing the whole dump also proves that there is no "errors" member.
  EXPECT_EQ(answer.dump(), R"({"affected":0,"ok":true})");
  EXPECT_EQ(store_count("transaction_edits"), 0);
  EXPECT_EQ(store_text("SELECT SUM(excluded) FROM transactions"), "0");
}

TEST_F(BulkEditTest, OperationsApplyOnlyWithTheirTypes) {
  ASSERT_TRUE(cache::create_tag("g1", "Trip", "#111111").ok());
  ASSERT_TRUE(cache::create_tag("g2", "Work", "#222222").ok());
  // Gives a1 a link to g2, so that tags_remove has something to delete. For b2, which never had
  // the tag, the same removal must simply do nothing.
  ASSERT_TRUE(cache::add_tags_to_transactions({"a1"}, {"g2"}).ok());
  // The 4 among the tags to add is no string and links nothing, yet it stays in the ledger payload
  // checked below.
  const json operations = {{"category", "Food"},         {"subcategory", "Cafe"},  {"tags_add", {"g1", 4}},
                           {"tags_remove", {"g2"}},      {"excluded", true},       {"merchant_override", "Corner"}};
  const json answer = bulk_edit({{"tx_ids", {"a1", "b2"}}, {"operations", operations}});
  EXPECT_EQ(answer.dump(), R"({"affected":2,"ok":true})");
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(tx_id || '=' || category || '/' || subcategory, ' ') FROM (SELECT * FROM "
                       "transaction_intelligence ORDER BY tx_id)"),
            "a1=Food/Cafe b2=Food/Cafe");
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(tx_id || ':' || tag_id, ' ') FROM (SELECT * FROM transaction_tag_map "
                       "ORDER BY tx_id)"),
            "a1:g1 b2:g1");
  // a3 lies outside the selection and serves as the control: its flag stays 0 and its override
  // empty.
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(id || ':' || excluded || ':' || merchant_override, ' ') FROM (SELECT * "
                       "FROM transactions ORDER BY id)"),
            "a1:1:Corner a3:0: b2:1:Corner");
  // Every selected transaction gets its own row, each with the complete operations as they were
  // requested and not only the parts that took effect.
  EXPECT_EQ(ledger_of("bulk_edit"), "a1=" + operations.dump() + " b2=" + operations.dump());
  EXPECT_EQ(ledger_of("category_override"),
            R"(a1={"category":"Food","subcategory":"Cafe"} b2={"category":"Food","subcategory":"Cafe"})")
      << "a bulk category is the user's own too";
  // The set must hold exactly the two edited ids; a3 was given no category and must not appear.
  EXPECT_EQ(cache::manual_override_tx_ids(), (std::unordered_set<std::string>{"a1", "b2"}));

  struct Ignored {
    const char* name;
    json operations;
  };
  // Each entry has the wrong type, lacks a member it depends on, or holds nothing usable. It must
  // change nothing, and the edit must still succeed for all three ids.
  const Ignored ignored[] = {
      {"none", json::object()},
      {"subcategory without category", {{"subcategory", "X"}}},
      {"category of another type", {{"category", 5}}},
      {"tag lists without string items", {{"tags_add", json::array()}, {"tags_remove", {1, 2}}}},
      {"excluded as text", {{"excluded", "false"}}},
      {"merchant override of another type", {{"merchant_override", nullptr}}},
  };
  // At this point a1 and b2 are excluded and a3 is not. Reading the text "false" as either truth
  // value would therefore show: as false it would clear two flags, as true it would set a3's.
  const std::string before = store_text(
      "SELECT (SELECT GROUP_CONCAT(category) FROM transaction_intelligence) || (SELECT COUNT(*) FROM "
      "transaction_tag_map) || (SELECT GROUP_CONCAT(excluded || merchant_override) FROM transactions)");
  for (const Ignored& c : ignored) {
    const json ignored_answer = bulk_edit({{"tx_ids", {"a1", "b2", "a3"}}, {"operations", c.operations}});
    EXPECT_EQ(ignored_answer.dump(), R"({"affected":3,"ok":true})") << c.name;
    EXPECT_EQ(store_text("SELECT (SELECT GROUP_CONCAT(category) FROM transaction_intelligence) || (SELECT COUNT(*) "
                         "FROM transaction_tag_map) || (SELECT GROUP_CONCAT(excluded || merchant_override) FROM "
                         "transactions)"),
              before)
        << c.name;
    // The newest ledger row belongs to the last id of the selection. It records the operations
    // even though none of them was applied.
    EXPECT_EQ(store_text("SELECT op_payload_json FROM transaction_edits ORDER BY rowid DESC LIMIT 1"),
              c.operations.dump())
        << c.name;
  }
  store_exec("DELETE FROM transaction_edits");
  bulk_edit({{"tx_ids", {"a1"}}});
  EXPECT_EQ(ledger_of("bulk_edit"), "a1=null") << "absent operations are recorded as null";
}

// One bulk edit is one change: when any step fails (the store's failure
// injected with a trigger), nothing of it stays, not even its ledger rows.
TEST_F(BulkEditTest, AFailingStepLeavesNothingOfTheEdit) {
  // Every kind of change is present, so that each trigger below finds its statement and the steps
  // before it have already written something to be undone.
  const json all = {{"category", "Food"},   {"subcategory", "Cafe"}, {"tags_add", {"g1"}},
                    {"tags_remove", {"g2"}}, {"excluded", true},      {"merchant_override", "Corner"}};
  struct Case {
    const char* name;
    const char* trigger;
    std::string error;
  };
  // The expected error is built from the operation's name, the step's own message and the text
  // raised by the trigger. The override case refuses only b2, so a1 has already been updated when
  // the edit fails. The ledger case refuses only bulk_edit rows, so the category_override rows get
  // in first and must be undone too.
  const Case cases[] = {
      {"category",
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_intelligence BEGIN SELECT RAISE(ABORT, 'no'); END",
       "category_override: Failed to override category: no"},
      {"tag link",
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_tag_map BEGIN SELECT RAISE(ABORT, 'no tags'); END",
       "tags_add: Failed to add tag: no tags"},
      {"tag unlink",
       "CREATE TEMP TRIGGER refuse BEFORE DELETE ON transaction_tag_map BEGIN SELECT RAISE(ABORT, 'kept'); END",
       "tags_remove: Failed to remove tag: kept"},
      {"exclusion, the first update of a transaction",
       "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF excluded ON transactions BEGIN SELECT RAISE(ABORT, 'locked'); "
       "END",
       "excluded: Failed to set excluded: locked"},
      {"merchant override on the second transaction",
       "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF merchant_override ON transactions WHEN old.id = 'b2' BEGIN "
       "SELECT RAISE(ABORT, 'held'); END",
       "merchant_override: Failed to set merchant override: held"},
      {"the ledger, last of all",
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_edits WHEN new.op_type = 'bulk_edit' BEGIN "
       "SELECT RAISE(ABORT, 'full'); END",
       "ledger: Failed to insert edit: full"},
  };
  // Four parts joined by '|': categories, tag links, flags with overrides, and the number of
  // ledger rows. In SQL, NULL joined to a text gives NULL, so the category part needs IFNULL as
  // the reset empties its table. The link part can do without, because the reset always leaves one
  // link.
  const std::string state_sql =
      "SELECT (SELECT IFNULL(GROUP_CONCAT(tx_id || category), '') FROM transaction_intelligence) || '|' || "
      "(SELECT GROUP_CONCAT(tx_id || tag_id) FROM (SELECT * FROM transaction_tag_map ORDER BY tx_id, tag_id)) || '|' "
      "|| (SELECT GROUP_CONCAT(id || excluded || merchant_override) FROM (SELECT * FROM transactions ORDER BY id)) "
      "|| '|' || (SELECT COUNT(*) FROM transaction_edits)";
  for (const Case& c : cases) {
    // Brings every case to the same state, "|a1g2|a10,a30,b20|0". The a1 to g2 link matters: a row
    // trigger on DELETE fires only if there is a row to delete.
    store_exec("DELETE FROM transaction_edits; DELETE FROM transaction_intelligence; DELETE FROM transaction_tag_map; "
               "UPDATE transactions SET excluded = 0, merchant_override = ''; INSERT INTO transaction_tag_map (tx_id, "
               "tag_id, created_at) VALUES ('a1', 'g2', 'now');");
    const std::string before = store_text(state_sql);
    // A TEMP trigger exists only for the SQLite connection that created it, so it reaches the edit
    // only because both use the same one.
    store_exec(c.trigger);
    const json answer = bulk_edit({{"tx_ids", {"a1", "b2"}}, {"operations", all}});
    // Dropped before the checks, since the next case creates a trigger of the same name and the
    // final edit has to run without one.
    store_exec("DROP TRIGGER IF EXISTS temp.refuse");
    // Affected is 0 although two ids were selected, and the one failing step is the only error
    // reported.
    EXPECT_EQ(answer, (json{{"ok", false}, {"affected", 0}, {"errors", {c.error}}})) << c.name;
    EXPECT_EQ(store_text(state_sql), before) << c.name << ": nothing of the edit stays";
    EXPECT_TRUE(cache::manual_override_tx_ids().empty()) << c.name;
  }

  // Without a trigger the same edit applies whole.
  const json answer = bulk_edit({{"tx_ids", {"a1", "b2"}}, {"operations", all}});
  EXPECT_EQ(answer, (json{{"ok", true}, {"affected", 2}}));
  // "a11Corner" reads as id a1, flag 1, override Corner, and "a30" as id a3, flag 0, no override.
  // The 4 ledger rows are one category_override and one bulk_edit for each of the two
  // transactions.
  EXPECT_EQ(store_text(state_sql), "a1Food,b2Food|a1g1,b2g1|a11Corner,a30,b21Corner|4");
}

}  // namespace
}  // namespace wexo::teller::transaction_edits
