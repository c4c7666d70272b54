// The tag catalogue's commands through the command table, as the page calls
// them.
#include "commands/teller/tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_app.h"
#include "teller/cache/tags.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Works through the commands and then reads the tags table directly, because what a command
// answers and what it stores can differ, as the update test shows.
class TagCommandsTest : public testing::StoreTest {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }

  // Creates a tag through the command and gives its id.
  std::string create(const std::string& name, const std::string& color) {
    auto answer = invoke_and_wait(app_, "tags_create", {{"name", name}, {"color", color}});
    EXPECT_TRUE(answer.ok) << answer.body.dump();
    return answer.ok ? answer.body["tag"]["id"].get<std::string>() : std::string();
  }

  // Joins the stored name, colour and kind into one text, such as "Food|#1|custom", so that one
  // comparison covers the row.
  std::string tag_row(const std::string& id) {
    return store_text("SELECT name || '|' || color || '|' || kind FROM tags WHERE tag_id = '" + id + "'");
  }

  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(TagCommandsTest, ListIsEmptyThenOrderedByName) {
  auto answer = invoke_and_wait(app_, "tags_list");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.body.dump(), R"({"tags":[]})");

  // Names that differ only in case are two tags, and an empty name and colour are accepted.
  create("food", "#111");
  create("Food", "#222");
  create("", "");
  answer = invoke_and_wait(app_, "tags_list");
  ASSERT_TRUE(answer.ok);
  std::vector<std::string> names;
  for (const json& tag : answer.body["tags"]) {
    names.push_back(tag["name"]);
    EXPECT_EQ(tag["kind"], "custom");
    EXPECT_TRUE(tag.contains("created_at") && tag.contains("tag_id") && tag.contains("color"));
  }
  // The order goes by character code and not by alphabet: the empty name first, then "Food" before
  // "food", as capitals precede small letters.
  EXPECT_EQ(names, (std::vector<std::string>{"", "Food", "food"}));
}

TEST_F(TagCommandsTest, CreateAnswersTheNewTagAndRefusesATakenName) {
  auto answer = invoke_and_wait(app_, "tags_create", {{"name", " Trips "}, {"color", "blue"}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  const std::string id = answer.body["tag"]["id"];
  // The length of a UUID in its usual form, 32 digits and 4 hyphens.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(answer.body.dump(), R"({"tag":{"color":"blue","id":")" + id + R"(","name":" Trips "}})");
  // The blanks around the name are stored as given; nothing is trimmed.
  EXPECT_EQ(tag_row(id), " Trips |blue|custom");

  answer = invoke_and_wait(app_, "tags_create", {{"name", " Trips "}, {"color", "red"}});
  ASSERT_FALSE(answer.ok);
  // Only the beginning of the message is fixed; what follows the colon is left open.
  EXPECT_TRUE(answer.error().starts_with("Failed to create tag: ")) << answer.error();
  // The refused create neither recoloured the tag that holds the name nor added a second one.
  EXPECT_EQ(tag_row(id), " Trips |blue|custom");
  EXPECT_EQ(store_count("tags"), 1);

  EXPECT_FALSE(invoke_and_wait(app_, "tags_create", {{"name", "x"}}).ok) << "the colour is required";
}

TEST_F(TagCommandsTest, UpdateSetsWhatThePatchGives) {
  struct Case {
    json patch;
    const char* row;     // the stored name|color|kind after the update
    const char* answer;  // the answer's name and color
  };
  // The answer repeats the patch and not the stored tag: a colour alone is answered with an empty
  // name, though "Food" is still in the table. An empty name, a value that is not text and a patch
  // that is not an object all leave the row as it was and still succeed.
  const std::vector<Case> cases = {
      {{{"color", "#fff"}}, "Food|#fff|custom", R"("color":"#fff","name":"")"},
      {{{"name", "Meals"}, {"color", "#000"}}, "Meals|#000|custom", R"("color":"#000","name":"Meals")"},
      {{{"name", ""}}, "Food|#123|custom", R"("color":"","name":"")"},
      {json::object(), "Food|#123|custom", R"("color":"","name":"")"},
      {{{"name", 5}, {"color", true}}, "Food|#123|custom", R"("color":"","name":"")"},
      {"a text", "Food|#123|custom", R"("color":"","name":"")"},
  };
  for (const Case& c : cases) {
    // Each case creates "Food" anew, which would be refused as a taken name if the tag of the case
    // before were still there.
    store_exec("DELETE FROM tags");
    const std::string id = create("Food", "#123");
    auto answer = invoke_and_wait(app_, "tags_update", {{"tag_id", id}, {"patch_json", c.patch}});
    ASSERT_TRUE(answer.ok) << answer.body.dump();
    // Compared as values: the order of an object's keys is no part of the answer.
    EXPECT_EQ(answer.body, json::parse(R"({"tag":{)" + std::string(c.answer) + R"(,"id":")" + id + R"("}})"));
    EXPECT_EQ(tag_row(id), c.row) << c.patch.dump();
  }
}

TEST_F(TagCommandsTest, RenameToATakenNameChangesNeither) {
  const std::string food = create("Food", "#1");
  const std::string trips = create("Trips", "#2");
  // The patch also carries a colour that would be valid alone. Since the name is refused, "#9"
  // must not be stored either.
  auto answer = invoke_and_wait(app_, "tags_update", {{"tag_id", trips}, {"patch_json", {{"name", "Food"}, {"color", "#9"}}}});
  ASSERT_FALSE(answer.ok);
  EXPECT_TRUE(answer.error().starts_with("Failed to update tag name: ")) << answer.error();
  EXPECT_EQ(tag_row(food), "Food|#1|custom");
  EXPECT_EQ(tag_row(trips), "Trips|#2|custom");

  // An unknown id is not an error here: the command answers as if it had renamed the tag, so a
  // success does not prove that the tag exists.
  answer = invoke_and_wait(app_, "tags_update", {{"tag_id", "nobody"}, {"patch_json", {{"name", "X"}}}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.body.dump(), R"({"tag":{"color":"","id":"nobody","name":"X"}})");
  EXPECT_FALSE(invoke_and_wait(app_, "tags_update", {{"tag_id", food}}).ok) << "the patch is required";
}

TEST_F(TagCommandsTest, DeleteRemovesTheTagAndItsLinks) {
  const std::string food = create("Food", "#1");
  const std::string kept = create("Kept", "#2");
  const std::vector<std::string> txs = {"t1", "t2", "t3", "t4", "t5"};
  // Five transactions with two tags each make ten links, so the five left after the delete must be
  // those of the tag that was kept.
  ASSERT_TRUE(teller::cache::add_tags_to_transactions(txs, {food, kept}).ok());

  auto answer = invoke_and_wait(app_, "tags_delete", {{"tag_id", food}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body.dump(), R"({"status":"deleted"})");
  EXPECT_EQ(store_count("tags"), 1);
  EXPECT_EQ(store_count("transaction_tag_map"), 5);
  // The count alone would not tell whose links were removed; one transaction is looked at to see
  // that the right tag stayed.
  auto tags = teller::cache::get_tags_for_transaction("t3");
  ASSERT_TRUE(tags.ok());
  ASSERT_EQ(tags->size(), 1u);
  EXPECT_EQ((*tags)[0]["tag_id"], kept);

  // Deleting an unknown tag gets the same answer as a real delete, so a repeated call does no
  // harm.
  answer = invoke_and_wait(app_, "tags_delete", {{"tag_id", "nobody"}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.body.dump(), R"({"status":"deleted"})");
}

}  // namespace
}  // namespace wexo
