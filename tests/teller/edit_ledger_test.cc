// The edit ledger: rows appended with compact payloads, ids that cannot be
// reused, and payloads that cannot be written leaving no row.
#include "teller/cache/edit_ledger.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "store_fixture.h"
#include "teller/cache/intelligence.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_text;

// Writes ledger rows with insert_transaction_edit and reads them back with plain SQL, so the
// assertions see the stored text itself. The tests cover a good write, a repeated id and a payload
// that has no JSON text. Both refusals must come back as an error Status and leave the table as it
// was.
class EditLedgerTest : public testing::StoreTest {};

TEST_F(EditLedgerTest, RowsKeepTheirPayloadAsCompactJson) {
  // The keys are given out of order; the JSON object sorts them, so the stored text begins with
  // "from".
  const json payload = {{"to", {{"category", "Food"}, {"subcategory", ""}}}, {"from", nullptr}, {"ids", {1, 2.5}}};
  ASSERT_TRUE(insert_transaction_edit("e1", "x1", "category_override", payload, "local_user").ok());
  // A payload need not be an object: a bare text is stored with its JSON quotes.
  ASSERT_TRUE(insert_transaction_edit("e2", "bill-7", "bill_paid", json("paid"), "someone").ok());
  EXPECT_EQ(store_text("SELECT op_payload_json FROM transaction_edits WHERE id = 'e1'"),
            R"({"from":null,"ids":[1,2.5],"to":{"category":"Food","subcategory":""}})");
  EXPECT_EQ(store_text("SELECT tx_id || '|' || op_type || '|' || op_payload_json || '|' || actor_id "
                       "FROM transaction_edits WHERE id = 'e2'"),
            R"(bill-7|bill_paid|"paid"|someone)");
  // The time differs from run to run, so only its shape is checked.
  EXPECT_TRUE(std::regex_match(store_text("SELECT created_at FROM transaction_edits WHERE id = 'e1'"),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
  EXPECT_EQ(manual_override_tx_ids(), (std::unordered_set<std::string>{"x1"}))
      << "a category_override row marks the user's own category";
}

TEST_F(EditLedgerTest, AnIdIsUsedOnce) {
  ASSERT_TRUE(insert_transaction_edit("e1", "x1", "note_set", json::object(), "local_user").ok());
  // Transaction and type differ from the first row, so the id alone causes the clash.
  const Status again = insert_transaction_edit("e1", "x2", "tags_add", json::object(), "local_user");
  EXPECT_EQ(again.ok() ? "" : again.error(), "Failed to insert edit: UNIQUE constraint failed: transaction_edits.id");
  EXPECT_EQ(store_count("transaction_edits"), 1);
  EXPECT_EQ(store_text("SELECT tx_id FROM transaction_edits"), "x1");
}

TEST_F(EditLedgerTest, APayloadThatCannotBeWrittenLeavesNoRow) {
  // The bytes 0xff and 0xfe are not valid UTF-8, so the payload cannot be turned into JSON text.
  const Status bad = insert_transaction_edit("e1", "x1", "note_set", json{{"note", std::string("\xff\xfe")}},
                                             "local_user");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().starts_with("Failed to serialize edit payload: ")) << bad.error();
  EXPECT_EQ(store_count("transaction_edits"), 0);
}

}  // namespace
}  // namespace wexo::teller::cache
