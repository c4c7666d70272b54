// The filtered query and the transactions CSV export.
#include "teller/cache/advanced_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

using testing::make_tx;
using testing::store_exec;

class AdvancedQueryTest : public testing::StoreTest {
 protected:
  // The five dates differ, so newest first gives one fixed order: refund, zero, coffee, pay, abc.
  // The amounts lie below, on and above zero, for the bound filters.
  void SetUp() override {
    StoreTest::SetUp();
    CachedTransaction coffee = make_tx("coffee", "acct1", "-4.50", "2024-03-15");
    coffee.description = "BLUE BOTTLE COFFEE";
    CachedTransaction abc = make_tx("abc", "acct1", "-50.00", "2024-02-29");
    // The text holds the two LIKE wildcards, _ and %, and one backslash (written twice for C++),
    // so the merchant cases can show that each is matched literally.
    abc.description = "abc_store 10% off \\ more";
    CachedTransaction pay = make_tx("pay", "acct2", "2500", "2024-03-01");
    pay.counterparty = "Employer coffee fund";
    CachedTransaction zero = make_tx("zero", "acct2", "0", "2024-03-31");
    CachedTransaction refund = make_tx("refund", "acct1", "10", "2024-04-01");
    upsert_transactions({coffee, abc, pay, zero, refund});
    // pay gets a row with an empty category, while zero, refund and abc get no row; Uncategorized
    // has to find both kinds.
    save_tx_intelligence({{"coffee", "", "", "Food & Dining", "Coffee"}, {"pay", "", "", "", ""}});
    store_exec("UPDATE transactions SET excluded = 1 WHERE id = 'abc'");
  }

  // A failed query is recorded as a test failure and gives an empty list, so a case that expects
  // no rows still fails on an error.
  std::vector<std::string> ids(const json& filter) {
    auto rows = query_transactions_advanced(filter);
    EXPECT_TRUE(rows.ok()) << rows.error();
    std::vector<std::string> out;
    if (rows) {
      for (const json& row : *rows) out.push_back(row["id"].get<std::string>());
    }
    return out;
  }
};

struct FilterCase {
  const char* name;
  json filter;
  std::vector<std::string> ids;
};

TEST_F(AdvancedQueryTest, EachFilterKeySelectsByItsRule) {
  const std::vector<std::string> all = {"refund", "zero", "coffee", "pay", "abc"};
  // The wildcard cases would match if escaping were missing: a_c would find the "abc" in
  // abc_store, and 10%f would find "10% off". Bounds compare as numbers and include their ends:
  // -4.5 to 0.5 keeps -4.50 and 0 but not -50.00 or 10, and March takes in both pay on the 1st and
  // zero on the 31st.
  const FilterCase cases[] = {
      {"empty object", json::object(), all},
      {"null", nullptr, all},
      {"not an object", json::array({1, 2}), all},
      {"March, both ends included", {{"date_from", "2024-03-01"}, {"date_to", "2024-03-31"}}, {"zero", "coffee", "pay"}},
      {"account", {{"account_id", "acct2"}}, {"zero", "pay"}},
      {"min_amount 10", {{"min_amount", 10}}, {"refund", "pay"}},
      {"max_amount 0 keeps negatives and zero", {{"max_amount", 0}}, {"zero", "coffee", "abc"}},
      {"fractional bound", {{"min_amount", -4.5}, {"max_amount", 0.5}}, {"zero", "coffee"}},
      {"merchant in either case, description or counterparty", {{"merchant", "coffee"}}, {"coffee", "pay"}},
      {"an underscore matches only itself", {{"merchant", "c_s"}}, {"abc"}},
      {"an underscore is no wildcard", {{"merchant", "a_c"}}, {}},
      {"a percent sign matches only itself", {{"merchant", "%"}}, {"abc"}},
      {"a percent sign is no wildcard", {{"merchant", "10%f"}}, {}},
      {"a backslash matches only itself", {{"merchant", "\\ m"}}, {"abc"}},
      {"category", {{"category", "Food & Dining"}}, {"coffee"}},
      {"Uncategorized means none or empty", {{"category", "Uncategorized"}}, {"refund", "zero", "pay", "abc"}},
      {"excluded false", {{"excluded", false}}, {"refund", "zero", "coffee", "pay"}},
      {"excluded true", {{"excluded", true}}, {"abc"}},
      {"ill-typed keys are ignored", {{"excluded", "false"}, {"min_amount", "10"}, {"account_id", 7}}, all},
      {"unknown keys are ignored", {{"limit", 1}}, all},
      {"a quote in a value is only data", {{"account_id", "x' OR '1'='1"}}, {}},
  };
  for (const FilterCase& c : cases) EXPECT_EQ(ids(c.filter), c.ids) << c.name;
}

TEST_F(AdvancedQueryTest, RowsCarryTheBankCategoryAndTheClassificationApart) {
  // The end date leaves out refund of 1 April, so coffee comes first and abc second. abc has no
  // classification row, and its intel_category reads as empty text and not null.
  auto rows = query_transactions_advanced({{"account_id", "acct1"}, {"date_to", "2024-03-31"}});
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].dump(),
            R"({"account_id":"acct1","amount":"-4.50","category":"bank category","counterparty":"Shop",)"
            R"("date":"2024-03-15","description":"BLUE BOTTLE COFFEE","excluded":false,"id":"coffee",)"
            R"("intel_category":"Food & Dining","intel_subcategory":"Coffee","merchant_override":"",)"
            R"("status":"posted","tx_type":"card_payment"})");
  EXPECT_EQ((*rows)[1]["excluded"], true);
  EXPECT_EQ((*rows)[1]["intel_category"], "");
}

TEST_F(AdvancedQueryTest, AtMostTenThousandNewestRows) {
  std::vector<CachedTransaction> many;
  // With the five rows of SetUp this makes 10010, ten over the limit. The bulk rows are dated
  // before the others, so newest first must keep refund at the front.
  for (int i = 0; i < 10005; ++i) {
    std::string id = "m";
    id += std::to_string(i);
    many.push_back(make_tx(id, "bulk", "1", "2023-01-01"));
  }
  upsert_transactions(many);
  auto rows = query_transactions_advanced(json::object());
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->size(), 10000u);
  EXPECT_EQ(rows->front()["id"], "refund") << "the newest come first";
}

TEST_F(AdvancedQueryTest, CsvExportQuotesAndEscapesEveryTextField) {
  // The amount has a comma and is no plain number, so the export quotes it, while -4.50 and 10
  // appear bare. The comma in the id needs no escape inside the quotes.
  CachedTransaction odd = make_tx("id\"1,x", "acct\"9", "1,234.00", "2024-05-01", "po\"sted");
  odd.description = "Say \"hi\", then pay";
  odd.counterparty = "A \"B\"";
  odd.tx_type = "ty\"pe";
  upsert_transactions({odd});
  save_tx_intelligence({{"id\"1,x", "", "", "Cat \"1\"", "Sub \"2\""}});
  // coffee is also mapped to a tag that has no row in tags; the expected field holds just the two
  // that exist. Its two splits show only as the true at the end of its line.
  store_exec(
      "UPDATE transactions SET merchant_override = 'Mo \"x\"' WHERE id = 'id\"1,x';"
      "INSERT INTO transaction_notes (tx_id, note) VALUES ('id\"1,x', 'note \"n\"'), ('coffee', 'morning');"
      "INSERT INTO tags (tag_id, name, color) VALUES ('g1', 'Trip \"A\"', '#fff'), ('g2', 'Work', '#000');"
      "INSERT INTO transaction_tag_map (tx_id, tag_id) VALUES ('coffee', 'g1'), ('coffee', 'g2'), "
      "('coffee', 'missing-tag');"
      "INSERT INTO transaction_splits (split_id, tx_id, line_no, amount, category) VALUES "
      "('s1', 'coffee', 1, 2.0, 'Food'), ('s2', 'coffee', 2, 2.5, 'Fun');");

  // The range runs from coffee's date to the odd row's, which leaves out pay and abc, so four
  // lines follow the header.
  auto csv = export_transactions_csv({{"date_from", "2024-03-15"}, {"date_to", "2024-05-01"}});
  ASSERT_TRUE(csv.ok()) << csv.error();
  // Either order of the two tags is accepted: the test looks for one in the output and expects the
  // other if that is not found. The quotes in a tag name are doubled inside the joined field.
  const std::string tags = csv->find("\"Trip \"\"A\"\";Work\"") != std::string::npos ? "Trip \"\"A\"\";Work"
                                                                                      : "Work;Trip \"\"A\"\"";
  const std::string expected =
      std::string(kTransactionsCsvHeader) + "\n" +
      R"(1,"id""1,x","2024-05-01","Say ""hi"", then pay","A ""B""","1,234.00","Cat ""1""","Sub ""2""",)"
      R"("acct""9","ty""pe","po""sted",false,"Mo ""x""","","note ""n""",false)"
      "\n" +
      R"(1,"refund","2024-04-01","Purchase refund","Shop",10,"Uncategorized","","acct1","card_payment","posted",)"
      R"(false,"","","",false)"
      "\n" +
      R"(1,"zero","2024-03-31","Purchase zero","Shop",0,"Uncategorized","","acct2","card_payment","posted",)"
      R"(false,"","","",false)"
      "\n" +
      R"(1,"coffee","2024-03-15","BLUE BOTTLE COFFEE","Shop",-4.50,"Food & Dining","Coffee","acct1",)"
      R"("card_payment","posted",false,"",")" +
      tags + R"(","morning",true)" + "\n";
  EXPECT_EQ(*csv, expected);
}

TEST_F(AdvancedQueryTest, CsvExportDoublesTheQuotesOfTheIdentityFieldsToo) {
  CachedTransaction odd = make_tx("i\"d", "a\"c", "1", "2024-06-0\"1", "st\"s");
  odd.tx_type = "t\"y";
  odd.description = "QUOTED";
  upsert_transactions({odd});
  // The date itself contains a quote, so the row is picked by its description instead of by a date
  // range.
  auto csv = export_transactions_csv({{"merchant", "QUOTED"}});
  ASSERT_TRUE(csv.ok()) << csv.error();
  EXPECT_EQ(*csv, std::string(kTransactionsCsvHeader) + "\n" +
                      R"(1,"i""d","2024-06-0""1","QUOTED","Shop",1,"Uncategorized","","a""c","t""y","st""s",)"
                      R"(false,"","","",false)"
                      "\n");
}

TEST_F(AdvancedQueryTest, CsvExportOfNothingIsTheHeaderLine) {
  // No matching row is a success, and the header still ends with a newline.
  auto csv = export_transactions_csv({{"account_id", "nobody"}});
  ASSERT_TRUE(csv.ok());
  EXPECT_EQ(*csv, std::string(kTransactionsCsvHeader) + "\n");
}

}  // namespace
}  // namespace wexo::teller::cache
