// The store's two commands through the command table, as the page calls them.
#include "commands/teller/store.h"

#include <gtest/gtest.h>

#include "support/test_app.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;

// Adds a running app to the prepared store. The log_ that one test reads is inherited from
// StoreTest.
class TellerCommandsTest : public testing::StoreTest {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(TellerCommandsTest, InvalidateAutoCategoriesAnswersItsCounts) {
  auto answer = invoke_and_wait(app_, "teller_invalidate_auto_categories");
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  // An empty store is no error: both counts are 0.
  EXPECT_EQ(answer.body.dump(), R"({"deleted":0,"preserved_overrides":0})");

  // Two categorized rows, of which only t2 also has an edit of the type category_override. That
  // edit makes it a manual choice, so t1 is deleted and t2 preserved.
  teller::cache::save_tx_intelligence({{"t1", "", "", "Food", ""}, {"t2", "", "", "Rent", ""}});
  testing::store_exec(
      "INSERT INTO transaction_edits (id, tx_id, op_type, op_payload_json) VALUES ('e', 't2', 'category_override', '{}')");
  // The command takes no arguments; one it does not know is ignored and not refused.
  answer = invoke_and_wait(app_, "teller_invalidate_auto_categories", {{"ignored", 1}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body.dump(), R"({"deleted":1,"preserved_overrides":1})");
  // Each call writes its line, even the first, which had nothing to delete.
  EXPECT_EQ(log_.messages("[Teller] Invalidated "),
            (std::vector<std::string>{"[Teller] Invalidated 0 auto-categorized rows (0 manual overrides preserved)",
                                      "[Teller] Invalidated 1 auto-categorized rows (1 manual overrides preserved)"}));
}

TEST_F(TellerCommandsTest, QueryAdvancedAnswersTheSeededTransactions) {
  teller::cache::upsert_transactions({testing::make_tx("t1", "a", "-5.00", "2024-01-01"),
                                      testing::make_tx("t2", "b", "20.00", "2024-02-01")});
  // Unlike the lists of the category rules, the filter is passed as an object and not as text.
  // Only t1 belongs to account "a".
  auto answer = invoke_and_wait(app_, "transaction_query_advanced", {{"filter_json", {{"account_id", "a"}}}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body.dump(),
            R"({"transactions":[{"account_id":"a","amount":"-5.00","category":"bank category","counterparty":"Shop",)"
            R"("date":"2024-01-01","description":"Purchase t1","excluded":false,"id":"t1","intel_category":"",)"
            R"("intel_subcategory":"","merchant_override":"","status":"posted","tx_type":"card_payment"}]})");

  // Null stands for no filter, so both transactions come back, the newest first: t2 of February
  // before t1 of January.
  answer = invoke_and_wait(app_, "transaction_query_advanced", {{"filter_json", nullptr}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body["transactions"].size(), 2u);
  EXPECT_EQ(answer.body["transactions"][0]["id"], "t2");

  // Leaving the filter out is not the same as sending null: the call is refused.
  answer = invoke_and_wait(app_, "transaction_query_advanced");
  EXPECT_FALSE(answer.ok) << "the filter is a required argument";
}

}  // namespace
}  // namespace wexo
