// Tags: the catalogue with its exact-byte names, the all-or-nothing rename
// and deletion, the import's case-folded lookup, the link loops that stop
// half way, and the readers' join with the catalogue.
#include "teller/cache/tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Runs the tag functions against the test store and checks two things: the returned status or
// JSON, and the rows left in tags and transaction_tag_map, which are read by direct SQL. Failures
// are provoked by temporary triggers that abort a statement or by renaming a table away. Each
// fault is undone before the rows are checked, so the checks see the store as the failed call left
// it. The exact row counts rely on a test starting with no tags and no links.
class TagsTest : public testing::StoreTest {};

// The tag ids of one transaction, sorted (the reader gives no order).
std::vector<std::string> tag_ids_of(const std::string& tx_id) {
  auto tags = get_tags_for_transaction(tx_id);
  // A failed read becomes a one-item list such as "<no such table: tags>", so a comparison with
  // the expected ids fails and prints the reason instead of reading a result that holds no value.
  if (!tags) return {"<" + tags.error() + ">"};
  std::vector<std::string> ids;
  for (const json& tag : *tags) ids.push_back(tag.at("tag_id"));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Both arguments are pasted into the SQL text as they are, so column must be a plain column name
// and tag_id must not contain a single quote.
std::string tag_column(const std::string& tag_id, const std::string& column) {
  return store_text("SELECT " + column + " FROM tags WHERE tag_id = '" + tag_id + "'");
}

TEST_F(TagsTest, NamesAreUniqueByteForByte) {
  ASSERT_TRUE(create_tag("t1", "Travel", "#ff0000").ok());
  // The id is new here, so only the name can collide. The next call turns this round, and the
  // column named at the end of each message tells the two refusals apart.
  const Status again = create_tag("t2", "Travel", "#00ff00");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Failed to create tag: UNIQUE constraint failed: tags.name");
  const Status same_id = create_tag("t1", "Other", "#00ff00");
  ASSERT_FALSE(same_id.ok());
  EXPECT_EQ(same_id.error(), "Failed to create tag: UNIQUE constraint failed: tags.tag_id");
  // The id t2 is still free because the refused call above left no row behind.
  ASSERT_TRUE(create_tag("t2", "travel", "#00ff00").ok()) << "letter case makes another name";
  EXPECT_EQ(store_count("tags"), 2);
  // The kind is not an argument of create_tag. A tag made this way reads back as custom, while one
  // made by find_or_create_tag reads back as import.
  EXPECT_EQ(tag_column("t1", "kind"), "custom");
  EXPECT_EQ(tag_column("t2", "color"), "#00ff00");
  EXPECT_TRUE(log_.messages().empty());
}

// Upper-case letters have smaller byte values than lower-case ones (B is 0x42, Z is 0x5A, a is
// 0x61), so the order is Bank, Zoo, apple. An order that ignored case would put apple first, and
// so would the order of creation or of the ids.
TEST_F(TagsTest, ListIsInByteOrderOfNames) {
  ASSERT_TRUE(create_tag("a", "apple", "#111111").ok());
  ASSERT_TRUE(create_tag("z", "Zoo", "#222222").ok());
  ASSERT_TRUE(create_tag("b", "Bank", "#333333").ok());
  // A fixed time shows that the list reports the stored created_at. The time of the tag b is not
  // known in advance, so its expected value is read back from the row.
  store_exec("UPDATE tags SET created_at = '2024-05-06 07:08:09' WHERE tag_id = 'z'");
  auto tags = list_tags();
  ASSERT_TRUE(tags.ok()) << tags.error();
  ASSERT_EQ(tags->size(), 3u);
  EXPECT_EQ(tags->at(0), (json{{"tag_id", "b"}, {"name", "Bank"}, {"color", "#333333"}, {"kind", "custom"},
                               {"created_at", tag_column("b", "created_at")}}));
  EXPECT_EQ(tags->at(1), (json{{"tag_id", "z"}, {"name", "Zoo"}, {"color", "#222222"}, {"kind", "custom"},
                               {"created_at", "2024-05-06 07:08:09"}}));
  EXPECT_EQ(tags->at(2).at("name"), "apple");
}

TEST_F(TagsTest, UpdateChangesWhatIsGivenAllOrNothing) {
  struct Case {
    const char* name;
    // An absent value leaves its column alone, while an empty string counts as a value and is
    // stored.
    std::optional<std::string> new_name, new_color;
    const char* trigger;  // a refusal installed for the call, or nullptr
    const char* error;    // nullptr for success
    const char* want_name;
    const char* want_color;
  };
  // The two failing rows check that the call is undone as a whole. With the name Food, the name
  // step fails and the new color must not be stored either. With the trigger, the rename to Trips
  // has already succeeded when the color is refused, and Travel must come back.
  const Case cases[] = {
      {"rename", "Trips", std::nullopt, nullptr, nullptr, "Trips", "#aaaaaa"},
      {"recolor", std::nullopt, "#bbbbbb", nullptr, nullptr, "Travel", "#bbbbbb"},
      {"both", "Trips", "#bbbbbb", nullptr, nullptr, "Trips", "#bbbbbb"},
      {"neither", std::nullopt, std::nullopt, nullptr, nullptr, "Travel", "#aaaaaa"},
      {"empty name is given", "", std::nullopt, nullptr, nullptr, "", "#aaaaaa"},
      {"name held by another tag", "Food", "#bbbbbb", nullptr,
       "Failed to update tag name: UNIQUE constraint failed: tags.name", "Travel", "#aaaaaa"},
      {"color refused after the rename", "Trips", "#bbbbbb",
       "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF color ON tags BEGIN SELECT RAISE(ABORT, 'boom'); END",
       "Failed to update tag color: boom", "Travel", "#aaaaaa"},
  };
  for (const Case& c : cases) {
    // Emptying the table lets each case create t1 and t2 again; otherwise the second case would
    // already fail on the unique ids.
    store_exec("DELETE FROM tags");
    ASSERT_TRUE(create_tag("t1", "Travel", "#aaaaaa").ok());
    ASSERT_TRUE(create_tag("t2", "Food", "#cccccc").ok());
    if (c.trigger) store_exec(c.trigger);
    const Status updated = update_tag("t1", c.new_name, c.new_color);
    if (c.trigger) store_exec("DROP TRIGGER refuse");
    if (c.error) {
      EXPECT_FALSE(updated.ok()) << c.name;
      // The conditional asks for the error text only when the call failed, so an unexpected
      // success shows up as an empty string in the comparison.
      EXPECT_EQ(updated.ok() ? "" : updated.error(), c.error) << c.name;
    } else {
      EXPECT_TRUE(updated.ok()) << c.name << ": " << updated.error();
    }
    EXPECT_EQ(tag_column("t1", "name"), c.want_name) << c.name;
    EXPECT_EQ(tag_column("t1", "color"), c.want_color) << c.name;
    // The second tag must keep its name in each case, which would reveal an update that is not
    // limited to the given id.
    EXPECT_EQ(tag_column("t2", "name"), "Food") << c.name;
  }
  EXPECT_TRUE(update_tag("missing", "X", "#000000").ok()) << "an unknown id changes nothing";
  EXPECT_EQ(store_count("tags WHERE name = 'X'"), 0);
}

TEST_F(TagsTest, DeleteRemovesTheTagAndEveryLinkToIt) {
  ASSERT_TRUE(create_tag("t1", "Travel", "#aaaaaa").ok());
  ASSERT_TRUE(create_tag("t2", "Food", "#cccccc").ok());
  ASSERT_TRUE(add_tags_to_transactions({"x1", "x2"}, {"t1", "t2"}).ok());
  ASSERT_TRUE(delete_tag("t1").ok());
  EXPECT_EQ(tag_ids_of("x1"), (std::vector<std::string>{"t2"}));
  EXPECT_EQ(tag_ids_of("x2"), (std::vector<std::string>{"t2"}));
  auto all = get_all_transaction_tags();
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), 2u);
  // Entries of this reader carry the id, name and color but no kind, unlike those of
  // get_tags_for_transaction.
  EXPECT_EQ(all->at("x1"), (std::vector<json>{{{"tag_id", "t2"}, {"name", "Food"}, {"color", "#cccccc"}}}));
  // The readers join with the catalogue and would hide links whose tag is gone, so the map table
  // is counted directly to show that the links themselves were deleted.
  EXPECT_EQ(store_count("transaction_tag_map WHERE tag_id = 't1'"), 0);
  EXPECT_EQ(store_count("tags"), 1);
  EXPECT_TRUE(delete_tag("missing").ok());
  EXPECT_EQ(store_count("transaction_tag_map"), 2);
}

TEST_F(TagsTest, DeleteThatFailsHalfWayKeepsTheLinks) {
  struct Case {
    const char* name;
    const char* trigger;
    const char* error;
  };
  // The messages show the order inside delete_tag: links first, then the tag. In the second case
  // both links are already deleted when the tag is refused, so the count of two below proves that
  // they were rolled back.
  const Case cases[] = {
      {"links refused",
       "CREATE TEMP TRIGGER refuse BEFORE DELETE ON transaction_tag_map BEGIN SELECT RAISE(ABORT, 'boom'); END",
       "Failed to remove tag mappings: boom"},
      {"tag refused after its links went",
       "CREATE TEMP TRIGGER refuse BEFORE DELETE ON tags BEGIN SELECT RAISE(ABORT, 'boom'); END",
       "Failed to delete tag: boom"},
  };
  ASSERT_TRUE(create_tag("t1", "Travel", "#aaaaaa").ok());
  ASSERT_TRUE(add_tags_to_transactions({"x1", "x2"}, {"t1"}).ok());
  // The data is not rebuilt between cases, because each failed deletion must leave the one tag and
  // its two links in place for the next.
  for (const Case& c : cases) {
    store_exec(c.trigger);
    const Status deleted = delete_tag("t1");
    store_exec("DROP TRIGGER refuse");
    EXPECT_EQ(deleted.ok() ? "" : deleted.error(), c.error) << c.name;
    EXPECT_EQ(store_count("transaction_tag_map"), 2) << c.name;
    EXPECT_EQ(store_count("tags"), 1) << c.name;
  }
}

TEST_F(TagsTest, FindOrCreateFoldsAsciiLettersOnly) {
  ASSERT_TRUE(create_tag("upper", "Travel", "#aaaaaa").ok());
  ASSERT_TRUE(create_tag("lower", "travel", "#aaaaaa").ok());
  ASSERT_TRUE(create_tag("accent", "\xc3\xa9t\xc3\xa9", "#aaaaaa").ok());  // "été"
  // Two stored names match when case is ignored, and which one is found is left open, so either id
  // is accepted.
  const std::string travel = find_or_create_tag("TRAVEL");
  EXPECT_TRUE(travel == "upper" || travel == "lower") << travel;

  // The two accented letters differ in their second byte, 0x89 against 0xA9. Folding leaves such
  // bytes alone, so no stored name matches and a new tag is made.
  const std::string capital = find_or_create_tag("\xc3\x89t\xc3\xa9");  // "Été": É is not folded to é
  // The pattern is that of a random (version 4) UUID: the third group starts with 4 and the fourth
  // with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(capital, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << capital;
  // Folding serves the lookup only; the new tag keeps the bytes of the name as given.
  EXPECT_EQ(tag_column(capital, "name"), "\xc3\x89t\xc3\xa9");
  EXPECT_EQ(tag_column(capital, "kind"), "import");
  EXPECT_EQ(tag_column(capital, "color"), "#6b7280");
  EXPECT_EQ(find_or_create_tag("\xc3\x89T\xc3\xa9"), capital) << "ASCII letters of the name are still folded";
  // Three tags were created directly and one by the lookup, so the searches for TRAVEL and for the
  // name with a capital T added nothing.
  EXPECT_EQ(store_count("tags"), 4);
}

TEST_F(TagsTest, FindOrCreateGivesAnIdEvenWhenTheTagCannotBeStored) {
  // The trigger blocks only the insert, so the lookup still runs and finds nothing. With the table
  // renamed further down, the lookup itself cannot run.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON tags BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const std::string refused = find_or_create_tag("Rent");
  store_exec("DROP TRIGGER refuse");
  store_exec("ALTER TABLE tags RENAME TO tags_aside");
  const std::string no_table = find_or_create_tag("Rent");
  store_exec("ALTER TABLE tags_aside RENAME TO tags");
  // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters in all.
  EXPECT_EQ(refused.size(), 36u);
  EXPECT_EQ(no_table.size(), 36u);
  // Nothing was stored by the first call, so the second cannot find its id and makes another. The
  // returned id alone does not tell the caller that the tag is missing from the catalogue.
  EXPECT_NE(refused, no_table);
  EXPECT_EQ(store_count("tags"), 0);
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(TagsTest, LinkingTwiceKeepsTheFirstLink) {
  ASSERT_TRUE(link_tag_to_transaction("x1", "t1").ok());
  // The old date marks the row. A repeated link that replaced the row would still leave a count of
  // 1, but it would lose this date.
  store_exec("UPDATE transaction_tag_map SET created_at = '2000-01-01 00:00:00'");
  ASSERT_TRUE(link_tag_to_transaction("x1", "t1").ok());
  ASSERT_TRUE(add_tags_to_transactions({"x1"}, {"t1"}).ok());
  EXPECT_EQ(store_count("transaction_tag_map"), 1);
  EXPECT_EQ(store_text("SELECT created_at FROM transaction_tag_map"), "2000-01-01 00:00:00");

  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_tag_map BEGIN SELECT RAISE(ABORT, 'boom'); END");
  // Ignoring a repeated pair must not hide other failures: this pair is new, and the trigger's
  // refusal has to reach the caller.
  const Status refused = link_tag_to_transaction("x2", "t1");
  store_exec("DROP TRIGGER refuse");
  EXPECT_EQ(refused.ok() ? "" : refused.error(), "Failed to link tag: boom");
}

TEST_F(TagsTest, LinkLoopsCoverEveryPair) {
  const std::vector<std::string> txs = {"x1", "x2", "x3"};
  const std::vector<std::string> tags = {"t1", "t2"};
  ASSERT_TRUE(add_tags_to_transactions(txs, tags).ok());
  EXPECT_EQ(store_count("transaction_tag_map"), 6);
  // The pair of x2 and unlinked matches no row and is no error, so just one link goes and five of
  // the six remain.
  ASSERT_TRUE(remove_tags_from_transactions({"x2"}, {"t2", "unlinked"}).ok());
  EXPECT_EQ(store_count("transaction_tag_map"), 5);
  ASSERT_TRUE(remove_tags_from_transactions(txs, tags).ok());
  EXPECT_EQ(store_count("transaction_tag_map"), 0);
  EXPECT_TRUE(add_tags_to_transactions({}, tags).ok());
  EXPECT_TRUE(add_tags_to_transactions(txs, {}).ok());
  EXPECT_TRUE(remove_tags_from_transactions({}, {}).ok());
  EXPECT_EQ(store_count("transaction_tag_map"), 0);
}

TEST_F(TagsTest, LinkLoopsStopAtTheFirstFailingPair) {
  using Loop = Status (*)(const std::vector<std::string>&, const std::vector<std::string>&);
  struct Case {
    const char* name;
    Loop loop;
    const char* fault;  // installed before the call
    const char* undo;   // run after it
    const char* error;
    std::int64_t links_after;  // of the six links that exist before the call
  };
  // Transactions form the outer loop and tags the inner one. The pairs x1/t1, x1/t2 and x2/t1 are
  // done before x2/t2 fails, so an add from empty leaves 3 links and a removal from six leaves 3.
  // Earlier pairs are not rolled back. With the loops swapped the counts would be 4 and 2.
  const Case cases[] = {
      {"add refused at x2", add_tags_to_transactions,
       "DELETE FROM transaction_tag_map; CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_tag_map "
       "WHEN NEW.tx_id = 'x2' AND NEW.tag_id = 't2' BEGIN SELECT RAISE(ABORT, 'boom'); END",
       "DROP TRIGGER refuse", "Failed to add tag: boom", 3},
      {"remove refused at x2", remove_tags_from_transactions,
       "CREATE TEMP TRIGGER refuse BEFORE DELETE ON transaction_tag_map "
       "WHEN OLD.tx_id = 'x2' AND OLD.tag_id = 't2' BEGIN SELECT RAISE(ABORT, 'boom'); END",
       "DROP TRIGGER refuse", "Failed to remove tag: boom", 3},
      {"add without its table", add_tags_to_transactions, "ALTER TABLE transaction_tag_map RENAME TO map_aside",
       "ALTER TABLE map_aside RENAME TO transaction_tag_map",
       "Failed to prepare tag map insert: no such table: transaction_tag_map", 6},
      {"remove without its table", remove_tags_from_transactions,
       "ALTER TABLE transaction_tag_map RENAME TO map_aside", "ALTER TABLE map_aside RENAME TO transaction_tag_map",
       "Failed to prepare tag map delete: no such table: transaction_tag_map", 6},
  };
  for (const Case& c : cases) {
    // This tops the table up to six links whatever the previous case left, since pairs that
    // already exist are skipped.
    ASSERT_TRUE(add_tags_to_transactions({"x1", "x2", "x3"}, {"t1", "t2"}).ok());
    store_exec(c.fault);
    const Status done = c.loop({"x1", "x2", "x3"}, {"t1", "t2"});
    store_exec(c.undo);
    EXPECT_EQ(done.ok() ? "" : done.error(), c.error) << c.name;
    // With the table renamed, preparing the statement fails before the first pair, so the six
    // links are untouched once the name is restored.
    EXPECT_EQ(store_count("transaction_tag_map"), c.links_after) << c.name;
  }
}

TEST_F(TagsTest, ReadersJoinLinksWithTheCatalogueOnly) {
  ASSERT_TRUE(create_tag("t1", "Travel", "#aaaaaa").ok());
  ASSERT_TRUE(create_tag("t2", "Food", "#cccccc").ok());
  // No stored transaction has these ids; the links count all the same. A
  // link to a tag that is not in the catalogue drops out.
  ASSERT_TRUE(add_tags_to_transactions({"nowhere"}, {"t1", "t2", "gone"}).ok());
  ASSERT_TRUE(link_tag_to_transaction("only-gone", "gone").ok());

  auto one = get_tags_for_transaction("nowhere");
  ASSERT_TRUE(one.ok()) << one.error();
  ASSERT_EQ(one->size(), 2u);
  for (const json& tag : *one) {
    // The reader promises no order, so the expected object is chosen by the id. Comparing whole
    // objects also shows that created_at is not part of this answer.
    const json want = tag.at("tag_id") == "t1"
                          ? json{{"tag_id", "t1"}, {"name", "Travel"}, {"color", "#aaaaaa"}, {"kind", "custom"}}
                          : json{{"tag_id", "t2"}, {"name", "Food"}, {"color", "#cccccc"}, {"kind", "custom"}};
    EXPECT_EQ(tag, want);
  }
  EXPECT_TRUE(get_tags_for_transaction("only-gone")->empty());
  EXPECT_TRUE(get_tags_for_transaction("unknown")->empty());

  auto all = get_all_transaction_tags();
  ASSERT_TRUE(all.ok()) << all.error();
  // A transaction whose links all drop out gets no key at all here, whereas asking for it alone
  // gives an empty list.
  EXPECT_EQ(all->size(), 1u);
  EXPECT_EQ(all->at("nowhere").size(), 2u);
}

TEST_F(TagsTest, ReadersSkipUnreadableRowsAndFailWithoutTheirTable) {
  ASSERT_TRUE(create_tag("good", "Good", "#aaaaaa").ok());
  // A blob in the color column makes the row unreadable for the readers, yet the rest of their
  // answer must still arrive.
  store_exec("INSERT INTO tags (tag_id, name, color) VALUES ('bad', 'Bad', X'01')");
  ASSERT_TRUE(add_tags_to_transactions({"x1"}, {"good", "bad"}).ok());
  EXPECT_EQ(list_tags()->size(), 1u);
  EXPECT_EQ(tag_ids_of("x1"), (std::vector<std::string>{"good"}));
  EXPECT_EQ(get_all_transaction_tags()->at("x1").size(), 1u);
  // Each of the three readers above met the bad row once and logged it once, so one more reader
  // call before this line would change the count.
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 3u);

  store_exec("ALTER TABLE tags RENAME TO tags_aside");
  auto listed = list_tags();
  auto one = get_tags_for_transaction("x1");
  auto all = get_all_transaction_tags();
  store_exec("ALTER TABLE tags_aside RENAME TO tags");
  // The readers pass on the database's message without a prefix, unlike the calls that write.
  EXPECT_EQ(listed.ok() ? "" : listed.error(), "no such table: tags");
  EXPECT_EQ(one.ok() ? "" : one.error(), "no such table: tags");
  EXPECT_EQ(all.ok() ? "" : all.error(), "no such table: tags");
}

}  // namespace
}  // namespace wexo::teller::cache
