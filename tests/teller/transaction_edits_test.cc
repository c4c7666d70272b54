// The single-transaction edits and their ledger rows, over a real store.
#include "teller/edits/transaction_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"
#include "teller/rules/matching.h"

namespace wexo::teller::transaction_edits {
namespace {

using testing::make_tx;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Exercises the edits of stored transactions: category, note, tags, exclusion and split lines. A
// successful call changes its own table and adds one ledger row for each id it accepted, and the
// failure tests check that the ledger gains nothing. The five stored transactions give split_set a
// debit, a credit, a zero and two amounts that are not usable numbers. Answers are compared as
// dumped JSON text, in which the keys stand in alphabetical order.
class TransactionEditsTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    upsert_transactions_for_test();
  }
  static void upsert_transactions_for_test() {
    // The amounts abc and nan are stored as plain text without complaint; they are refused only
    // later, when split_set has to calculate with them.
    cache::upsert_transactions({make_tx("t1", "A", "-50.00", "2024-01-03"), make_tx("t2", "A", "12.34", "2024-01-02"),
                                make_tx("zero", "A", "0", "2024-01-01"), make_tx("odd", "A", "abc", "2023-12-31"),
                                make_tx("nan", "A", "nan", "2023-12-30")});
  }
};

// The ledger as "tx_id|op_type|payload|actor" lines in insertion order.
std::vector<std::string> ledger() {
  std::vector<std::string> rows;
  const std::int64_t n = store_count("transaction_edits");
  for (std::int64_t i = 0; i < n; ++i) {
    // Joining with || gives NULL as soon as one part is NULL, so a row reads back as a full line
    // only if its four columns are filled. The order by rowid gives the insertion order as long as
    // no ledger row is deleted.
    rows.push_back(store_text("SELECT tx_id || '|' || op_type || '|' || op_payload_json || '|' || actor_id FROM "
                              "transaction_edits ORDER BY rowid LIMIT 1 OFFSET " + std::to_string(i)));
  }
  return rows;
}

TEST_F(TransactionEditsTest, IdListKeepsStringItemsInOrder) {
  struct Case {
    const char* name;
    json value;
    std::vector<std::string> want;
  };
  // From the array, the number, the null and the object drop out and a, b, a remain. Repeated ids
  // stay, which is why the edits below count and record such an id twice. A value that is not an
  // array gives an empty list, even if its text looks like one.
  const Case cases[] = {
      {"array", json::array({"a", 1, "b", nullptr, "a", json::object()}), {"a", "b", "a"}},
      {"string with an array's text", "[\"a\"]", {}},
      {"object", json{{"a", "b"}}, {}},
      {"null", nullptr, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(id_list(c.value), c.want) << c.name;
}

TEST_F(TransactionEditsTest, CategoryOverrideSetsTheCategoryAndItsLedgerRows) {
  auto answer = category_override(json::array({"t1", 7, "t1", "missing"}), "Food", "Cafe");
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The 7 is dropped and three ids remain, so tx_count is 3. It counts accepted list entries,
  // including the repeated t1 and an id that is not stored.
  EXPECT_EQ(answer->dump(), R"({"category":"Food","ok":true,"subcategory":"Cafe","tx_count":3})");
  const std::string row = R"(|category_override|{"category":"Food","subcategory":"Cafe"}|local_user)";
  EXPECT_EQ(ledger(), (std::vector<std::string>{"t1" + row, "t1" + row, "missing" + row}));
  EXPECT_EQ(store_text("SELECT category || '/' || subcategory FROM transaction_intelligence WHERE tx_id = 'missing'"),
            "Food/Cafe")
      << "an id that is not stored still gets its category row";
  // The ledger has two rows for t1, but this set holds each overridden id once.
  EXPECT_EQ(cache::manual_override_tx_ids(), (std::unordered_set<std::string>{"t1", "missing"}));

  answer = category_override("[\"t2\"]", "Rent", "");
  ASSERT_TRUE(answer.ok()) << answer.error();
  // An unusable id list is not an error: the call succeeds with a count of 0 and writes nothing.
  EXPECT_EQ((*answer)["tx_count"], 0);
  EXPECT_EQ(store_count("transaction_edits"), 3) << "a string is no list";
}

TEST_F(TransactionEditsTest, OverridesOfOneMerchantLearnARuleForThatMerchantOnly) {
  std::vector<CachedTransaction> txs;
  for (const char* id : {"g1", "g2", "g3", "g4"}) {
    CachedTransaction tx = make_tx(id, "A", "-4.00", "2024-02-01");
    tx.counterparty = "Green Leaf Grocer";
    txs.push_back(tx);
  }
  // The fourth transaction gets another counterparty and is never overridden; its name serves
  // below to show that the learned rule does not spread.
  txs[3].counterparty = "Other Shop";
  cache::upsert_transactions(txs);

  // Two overrides of the same merchant stay one short of the three that create a rule.
  ASSERT_TRUE(category_override(json::array({"g1", "g2"}), "Groceries", "Produce").ok());
  EXPECT_FALSE(rules::match_transaction("New purchase", "Green Leaf Grocer", "-3.00", "").has_value())
      << "two examples learn nothing yet";
  // The count carries over from the earlier call: g1 and g2 then, g3 now. The unknown id still
  // gets its category, but it has no stored counterparty to learn from.
  ASSERT_TRUE(category_override(json::array({"g3", "missing"}), "Groceries", "Produce").ok());
  const auto match = rules::match_transaction("New purchase", "Green Leaf Grocer", "-3.00", "");
  ASSERT_TRUE(match.has_value()) << "the third override creates the learned rule";
  EXPECT_EQ(match->category, "Groceries");
  EXPECT_EQ(match->subcategory, "Produce");
  // Description and amount are the same as in the matching call, so the counterparty alone
  // decides.
  EXPECT_FALSE(rules::match_transaction("New purchase", "Other Shop", "-3.00", "").has_value());
  EXPECT_EQ(store_text("SELECT COUNT(*) FROM category_rules WHERE source = 'auto_learned'"), "1");
}

TEST_F(TransactionEditsTest, OverriddenCategoriesSurviveTheRemovalOfAutomaticOnes) {
  cache::save_tx_intelligence({{"t1", "debit", "", "Auto", ""}, {"t2", "debit", "", "Auto", ""}});
  // The override replaces the automatic category of t2 and marks the row as the user's, so the
  // clearing below removes the row of t1 only.
  ASSERT_TRUE(category_override(json::array({"t2"}), "Mine", "Sub").ok());
  auto cleared = cache::clear_auto_tx_intelligence();
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  EXPECT_EQ(cleared->deleted, 1);
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(tx_id || '=' || category) FROM transaction_intelligence"), "t2=Mine");
}

TEST_F(TransactionEditsTest, FailedCategoryOverrideWritesNeitherCategoryNorLedger) {
  // The trigger lets the ledger row of t1 through and refuses that of t2, so the call fails with
  // part of its work done.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_edits WHEN NEW.tx_id = 't2' "
             "BEGIN SELECT RAISE(ABORT, 'ledger full'); END");
  auto answer = category_override(json::array({"t1", "t2"}), "Food", "");
  store_exec("DROP TRIGGER temp.refuse");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Failed to insert edit: ledger full");
  // Both counts are zero, even for t1, so the categories and the ledger rows must be written in
  // one database transaction.
  EXPECT_EQ(store_count("transaction_intelligence"), 0);
  EXPECT_EQ(store_count("transaction_edits"), 0);
}

TEST_F(TransactionEditsTest, NoteLengthIsCountedInCharacters) {
  struct Case {
    const char* name;
    std::string note;
    bool stored;
  };
  // The euro sign takes three bytes in UTF-8, so this note has 1000 characters in 3000 bytes. A
  // limit counted in bytes would refuse it.
  std::string three_byte_1000;
  for (int i = 0; i < 1000; ++i) three_byte_1000 += "\u20ac";
  const Case cases[] = {
      {"empty", "", true},
      {"1000 ASCII", std::string(1000, 'n'), true},
      {"1000 three-byte characters", three_byte_1000, true},
      {"1001 ASCII", std::string(1001, 'n'), false},
      {"1001 characters", three_byte_1000 + "x", false},
  };
  for (const Case& c : cases) {
    // Each case starts from a known note, so a refused one can be seen to leave it in place. This
    // call writes a ledger row of its own, which is why the rows are counted after it.
    ASSERT_TRUE(note_set("t1", "old").ok());
    const std::int64_t rows_before = store_count("transaction_edits");
    auto answer = note_set("t1", c.note);
    if (c.stored) {
      ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
      EXPECT_EQ(answer->dump(), R"({"ok":true,"tx_id":"t1"})") << c.name;
      EXPECT_EQ(store_text("SELECT note FROM transaction_notes WHERE tx_id = 't1'"), c.note) << c.name;
      // Building the expected payload with the same JSON library gives the same quoting and
      // escaping as in the ledger.
      const json payload{{"note", c.note}};
      EXPECT_EQ(ledger().back(), "t1|note_set|" + payload.dump() + "|local_user") << c.name;
    } else {
      ASSERT_FALSE(answer.ok()) << c.name;
      EXPECT_EQ(answer.error(), "Note exceeds maximum length of 1000 characters") << c.name;
      EXPECT_EQ(store_text("SELECT note FROM transaction_notes WHERE tx_id = 't1'"), "old") << c.name;
      EXPECT_EQ(store_count("transaction_edits"), rows_before) << c.name;
    }
  }
}

TEST_F(TransactionEditsTest, TagsAddAndRemoveRecordTheTagListAsReceived) {
  ASSERT_TRUE(cache::create_tag("g1", "Trip", "#111111").ok());
  ASSERT_TRUE(cache::create_tag("g2", "Work", "#222222").ok());
  // The 5 and the 3 are not strings and are skipped. That leaves two transactions and the tags g1,
  // g2, g1, so tag_count is 3 although only two different tags are linked.
  auto added = tags_add(json::array({"t1", "t2", 5}), json::array({"g1", 3, "g2", "g1"}));
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(added->dump(), R"({"ok":true,"tag_count":3,"tx_count":2})");
  EXPECT_EQ(store_count("transaction_tag_map"), 4) << "a link is not added twice";
  // The ledger keeps the tag list exactly as it came in, with the number and the repeated id,
  // while the links use the filtered list.
  EXPECT_EQ(ledger(), (std::vector<std::string>{R"(t1|tags_add|{"tag_ids":["g1",3,"g2","g1"]}|local_user)",
                                                R"(t2|tags_add|{"tag_ids":["g1",3,"g2","g1"]}|local_user)"}));

  auto removed = tags_remove(json::array({"t1"}), json::array({"g1"}));
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(removed->dump(), R"({"ok":true,"tag_count":1,"tx_count":1})");
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(tag_id) FROM transaction_tag_map WHERE tx_id = 't1'"), "g2");
  EXPECT_EQ(ledger().back(), R"(t1|tags_remove|{"tag_ids":["g1"]}|local_user)");

  auto none = tags_add(json::array({"t1", "t2"}), json::array());
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_EQ((*none)["tag_count"], 0);
  EXPECT_EQ(ledger().back(), R"(t2|tags_add|{"tag_ids":[]}|local_user)") << "an empty tag list still records";
  // Two rows come from the first add, one from the removal and two from the add with no tags.
  EXPECT_EQ(store_count("transaction_edits"), 5);

  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_tag_map BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto refused = tags_add(json::array({"t1"}), json::array({"g9"}));
  store_exec("DROP TRIGGER temp.refuse");
  ASSERT_FALSE(refused.ok());
  // The message of the cache function reaches the caller unchanged.
  EXPECT_EQ(refused.error(), "Failed to add tag: no");
  EXPECT_EQ(store_count("transaction_edits"), 5) << "a failed store call records nothing";
}

TEST_F(TransactionEditsTest, ExcludeToggleSetsTheFlag) {
  // The repeated true shows that the flag is set to the given value and not flipped: the second
  // call must leave it at 1.
  for (const bool excluded : {true, true, false}) {
    auto answer = exclude_toggle(json::array({"t1", "t1"}), excluded);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ((*answer)["excluded"], excluded);
    EXPECT_EQ((*answer)["tx_count"], 2);
    EXPECT_EQ(store_text("SELECT excluded FROM transactions WHERE id = 't1'"), excluded ? "1" : "0");
    EXPECT_EQ(ledger().back(), std::string("t1|exclude_toggle|{\"excluded\":") + (excluded ? "true" : "false") +
                                   "}|local_user");
  }
  // The id is listed twice and gets a row each time, so three calls make six rows.
  EXPECT_EQ(store_count("transaction_edits"), 6);
}

TEST_F(TransactionEditsTest, SplitSetChecksInOrderAndStoresNothingOnFailure) {
  struct Case {
    const char* name;
    const char* tx_id;
    json lines;
    const char* want_error;  // empty: stored
  };
  // The checks run in order, and the first failure decides the message: the unknown id comes with
  // a value that is no array, yet the id is reported. In the cases with a bad line, the good line
  // alone adds up to -50, so merely skipping the bad one would let the split pass. A parent of nan
  // needs its own refusal because a "difference greater than" test on it is false for any total.
  const Case cases[] = {
      {"unknown id before the array check", "ghost", "not an array", "Transaction not found: ghost"},
      {"unreadable parent", "odd", json::array(), "Invalid parent amount: abc"},
      {"parent that is not a number", "nan", json::array(), "Invalid parent amount: nan"},
      {"not an array", "t1", json{{"amount", -50}}, "split_lines must be an array"},
      {"text amount on the first line", "t1", json::array({{{"amount", "12.50"}}, {{"amount", -50}}}),
       "Missing amount on split line 0"},
      {"no amount on the second line", "t1", json::array({{{"amount", -50}}, {{"category", "Food"}}}),
       "Missing amount on split line 1"},
      {"line that is not an object", "t1", json::array({{{"amount", -50}}, 3}), "Missing amount on split line 1"},
      {"wrong sign", "t1", json::array({{{"amount", 20}}, {{"amount", 30}}}),
       "Split total (50.00) does not match parent amount (-50.00)"},
      {"empty against a non-zero parent", "t1", json::array(),
       "Split total (0.00) does not match parent amount (-50.00)"},
      {"two cents off", "t1", json::array({{{"amount", -20}}, {{"amount", -30.02}}}),
       "Split total (-50.02) does not match parent amount (-50.00)"},
  };
  // A valid split goes in first, so that each refused call has lines it could damage. It also
  // accounts for the single ledger row expected in the loop.
  ASSERT_TRUE(split_set("t1", json::array({{{"amount", -50}, {"category", "Old"}}})).ok());
  // New ids are made on each set, so equal ids prove that the old lines were left alone and not
  // deleted and written again.
  const std::string old_lines = store_text("SELECT GROUP_CONCAT(split_id) FROM transaction_splits");
  for (const Case& c : cases) {
    auto answer = split_set(c.tx_id, c.lines);
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error(), c.want_error) << c.name;
    EXPECT_EQ(store_text("SELECT GROUP_CONCAT(split_id) FROM transaction_splits"), old_lines) << c.name;
    EXPECT_EQ(store_count("transaction_edits"), 1) << c.name;
  }
}

TEST_F(TransactionEditsTest, SplitSetReplacesTheLines) {
  // The total is -50.005, half a cent from the parent, and it is accepted, while the two cents in
  // the test above are refused. The numeric memo and the unknown key extra are no errors.
  const json lines = json::array({{{"amount", -20}, {"category", "Food"}, {"memo", 5}},
                                  {{"amount", -30.005}, {"category", "Home"}, {"subcategory", "Tools"},
                                   {"memo", "hammer"}, {"extra", true}}});
  auto answer = split_set("t1", lines);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->dump(), R"({"ok":true,"split_count":2,"tx_id":"t1"})");
  // The missing subcategory and the numeric memo must be stored as empty strings: a NULL would
  // make the whole joined line NULL, and GROUP_CONCAT would leave it out. Stored line numbers
  // start at 1, although the error messages count lines from 0.
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(line_no || ':' || amount || ':' || category || ':' || subcategory || ':' "
                       "|| memo, ';') FROM (SELECT * FROM transaction_splits ORDER BY line_no)"),
            "1:-20.0:Food::;2:-30.005:Home:Tools:hammer");
  // The payload is the bare array as received, including the memo and the extra key that the table
  // does not keep.
  EXPECT_EQ(ledger().back(), "t1|split_set|" + lines.dump() + "|local_user");
  const std::string first_ids = store_text("SELECT GROUP_CONCAT(split_id) FROM transaction_splits");

  ASSERT_TRUE(split_set("t1", lines).ok());
  EXPECT_NE(store_text("SELECT GROUP_CONCAT(split_id) FROM transaction_splits"), first_ids) << "new ids every set";
  // Two lines after the second set, not four, show that the old ones were removed.
  EXPECT_EQ(store_count("transaction_splits"), 2);

  // An empty split adds up to 0, which matches this parent's amount; the same list is refused for
  // a parent of -50.
  auto empty = split_set("zero", json::array());
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ((*empty)["split_count"], 0);

  auto cleared = split_clear("t1");
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  EXPECT_EQ(cleared->dump(), R"({"ok":true,"tx_id":"t1"})");
  EXPECT_EQ(store_count("transaction_splits"), 0);
  EXPECT_EQ(ledger().back(), "t1|split_clear|{}|local_user");
  // Unlike split_set, clearing does not look the transaction up first.
  EXPECT_TRUE(split_clear("ghost").ok()) << "no lines and no transaction is no error";
}

TEST_F(TransactionEditsTest, EditStateShowsNoteExistingTagsAndOrderedLines) {
  auto fresh = edit_state("t2");
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  // A stored transaction without edits still gets each key, with an empty string or an empty array
  // and never null.
  EXPECT_EQ(fresh->dump(), R"({"note":"","splits":[],"tags":[],"tx_id":"t2"})");

  ASSERT_TRUE(cache::create_tag("g1", "Trip", "#111111").ok());
  ASSERT_TRUE(cache::create_tag("g2", "Work", "#222222").ok());
  ASSERT_TRUE(tags_add(json::array({"t1"}), json::array({"g1", "g2", "no-such-tag"})).ok());
  ASSERT_TRUE(note_set("t1", "lunch").ok());
  // The three amounts differ and add up to -50, so the last check can tell from -25 that the lines
  // kept their order.
  ASSERT_TRUE(split_set("t1", json::array({{{"amount", -10}}, {{"amount", -15}}, {{"amount", -25}}})).ok());
  auto state = edit_state("t1");
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ((*state)["note"], "lunch");
  EXPECT_EQ((*state)["tags"].size(), 2u) << "a link to a missing tag is not shown";
  ASSERT_EQ((*state)["splits"].size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*state)["splits"][i]["line_no"], i + 1);
  EXPECT_EQ((*state)["splits"][2]["amount"], -25.0);
}

}  // namespace
}  // namespace wexo::teller::transaction_edits
