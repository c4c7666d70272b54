// The transaction edit commands through the command table, as the page
// calls them.
#include "commands/teller/edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_app.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;
using testing::store_count;
using testing::store_text;

class EditCommandsTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    teller::cache::upsert_transactions({testing::make_tx("t1", "A", "-50.00", "2024-01-02"),
                                        testing::make_tx("t2", "A", "-8.00", "2024-01-01")});
  }
  void TearDown() override { testing::stop_test_app(app_); }
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(EditCommandsTest, EditsOfAStoredTransactionComeBackInItsEditState) {
  ASSERT_TRUE(teller::cache::create_tag("g1", "Trip", "#111111").ok());
  ASSERT_TRUE(teller::cache::create_tag("g2", "Work", "#222222").ok());
  struct Step {
    const char* command;
    json args;
    const char* want;
  };
  const Step steps[] = {
      {"transaction_category_override", {{"tx_ids_json", {"t1"}}, {"category", "Food"}, {"subcategory", "Lunch"}},
       R"({"category":"Food","ok":true,"subcategory":"Lunch","tx_count":1})"},
      {"transaction_note_set", {{"tx_id", "t1"}, {"note", "with Sam"}}, R"({"ok":true,"tx_id":"t1"})"},
      {"transaction_tags_add", {{"tx_ids_json", {"t1"}}, {"tag_ids_json", {"g1", "g2"}}},
       R"({"ok":true,"tag_count":2,"tx_count":1})"},
      {"transaction_split_set",
       {{"tx_id", "t1"},
        {"split_lines_json", {{{"amount", -30}, {"category", "Food"}}, {{"amount", -20}, {"memo", "tip"}}}}},
       R"({"ok":true,"split_count":2,"tx_id":"t1"})"},
      {"transaction_exclude_toggle", {{"tx_ids_json", {"t2"}}, {"excluded", true}},
       R"({"excluded":true,"ok":true,"tx_count":1})"},
  };
  for (const Step& s : steps) {
    auto answer = invoke_and_wait(app_, s.command, s.args);
    ASSERT_TRUE(answer.ok) << s.command << ": " << answer.body.dump();
    EXPECT_EQ(answer.body.dump(), s.want) << s.command;
  }

  auto state = invoke_and_wait(app_, "transaction_edit_state_get", {{"tx_id", "t1"}});
  ASSERT_TRUE(state.ok) << state.body.dump();
  EXPECT_EQ(state.body["tx_id"], "t1");
  EXPECT_EQ(state.body["note"], "with Sam");
  std::vector<std::string> tag_names;
  for (const json& tag : state.body["tags"]) tag_names.push_back(tag["name"].get<std::string>());
  std::sort(tag_names.begin(), tag_names.end());
  EXPECT_EQ(tag_names, (std::vector<std::string>{"Trip", "Work"}));
  ASSERT_EQ(state.body["splits"].size(), 2u);
  EXPECT_EQ(state.body["splits"][0]["line_no"], 1);
  EXPECT_EQ(state.body["splits"][0]["amount"], -30.0);
  EXPECT_EQ(state.body["splits"][0]["category"], "Food");
  EXPECT_EQ(state.body["splits"][1]["memo"], "tip");
  EXPECT_EQ(store_text("SELECT category || '/' || subcategory FROM transaction_intelligence WHERE tx_id = 't1'"),
            "Food/Lunch");
  EXPECT_EQ(store_count("transaction_edits"), 5);

  auto cleared = invoke_and_wait(app_, "transaction_split_clear", {{"tx_id", "t1"}});
  ASSERT_TRUE(cleared.ok) << cleared.body.dump();
  auto removed = invoke_and_wait(app_, "transaction_tags_remove", {{"tx_ids_json", {"t1"}}, {"tag_ids_json", {"g1"}}});
  ASSERT_TRUE(removed.ok) << removed.body.dump();
  state = invoke_and_wait(app_, "transaction_edit_state_get", {{"tx_id", "t1"}});
  ASSERT_TRUE(state.ok) << state.body.dump();
  EXPECT_EQ(state.body["splits"], json::array());
  ASSERT_EQ(state.body["tags"].size(), 1u);
  EXPECT_EQ(state.body["tags"][0]["tag_id"], "g2");
}

TEST_F(EditCommandsTest, InvalidatingAutomaticCategoriesKeepsTheOverride) {
  teller::cache::save_tx_intelligence({{"t1", "debit", "", "Auto", ""}, {"t2", "debit", "", "Auto", ""}});
  auto answer = invoke_and_wait(app_, "transaction_category_override",
                                {{"tx_ids_json", {"t1"}}, {"category", "Mine"}, {"subcategory", ""}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  answer = invoke_and_wait(app_, "transaction_bulk_edit",
                           {{"apply_json", {{"tx_ids", {"t2"}}, {"operations", {{"category", "Bulk"}}}}}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body.dump(), R"({"affected":1,"ok":true})");
  answer = invoke_and_wait(app_, "teller_invalidate_auto_categories");
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body.dump(), R"({"deleted":0,"preserved_overrides":2})");
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(tx_id || '=' || category) FROM (SELECT * FROM transaction_intelligence "
                       "ORDER BY tx_id)"),
            "t1=Mine,t2=Bulk");
}

TEST_F(EditCommandsTest, ArgumentsAreReadByTheirKeysAndTypes) {
  struct Case {
    const char* command;
    json args;
    bool ok;
    const char* want;  // the answer, or the start of the rejection
  };
  const Case cases[] = {
      {"transaction_category_override", {{"tx_ids_json", "[\"t1\"]"}, {"category", "F"}, {"subcategory", ""}}, true,
       R"({"category":"F","ok":true,"subcategory":"","tx_count":0})"},
      {"transaction_category_override", {{"tx_ids_json", {"t1"}}, {"category", "F"}}, false, "invalid args `subcategory`"},
      {"transaction_note_set", {{"tx_id", "t1"}, {"note", 5}}, false, "invalid args `note`"},
      {"transaction_note_set", {{"tx_id", "t1"}, {"note", std::string(1001, 'x')}}, false,
       "Note exceeds maximum length of 1000 characters"},
      {"transaction_tags_add", {{"tx_ids_json", nullptr}, {"tag_ids_json", {"g"}}}, true,
       R"({"ok":true,"tag_count":1,"tx_count":0})"},
      {"transaction_tags_remove", {{"tx_ids_json", {"t1"}}}, false, "invalid args `tag_ids_json`"},
      {"transaction_exclude_toggle", {{"tx_ids_json", {"t1"}}, {"excluded", "true"}}, false, "invalid args `excluded`"},
      {"transaction_split_set", {{"tx_id", "ghost"}, {"split_lines_json", "x"}}, false, "Transaction not found: ghost"},
      {"transaction_split_set", {{"tx_id", "t1"}, {"split_lines_json", {{{"amount", 20}}, {{"amount", 30}}}}}, false,
       "Split total (50.00) does not match parent amount (-50.00)"},
      {"transaction_split_clear", json::object(), false, "invalid args `tx_id`"},
      {"transaction_edit_state_get", {{"tx_id", "ghost"}}, true, R"({"note":"","splits":[],"tags":[],"tx_id":"ghost"})"},
      {"transaction_bulk_edit", {{"apply_json", nullptr}}, true, R"({"affected":2,"ok":true})"},
      {"transaction_bulk_edit", json::object(), false, "invalid args `apply_json`"},
  };
  for (const Case& c : cases) {
    auto answer = invoke_and_wait(app_, c.command, c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.command << " " << c.args.dump() << ": " << answer.body.dump();
    if (c.ok) {
      EXPECT_EQ(answer.body.dump(), c.want) << c.command;
    } else {
      EXPECT_TRUE(answer.error().starts_with(c.want)) << c.command << ": " << answer.error();
    }
  }
}

}  // namespace
}  // namespace wexo
