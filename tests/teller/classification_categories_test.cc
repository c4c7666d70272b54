// The categories alone of the stored classifications: the same
// classifications as the whole loader gives, with their categories.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "teller/cache/classification_categories.h"
#include "teller/cache/intelligence.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

class ClassificationCategoriesTest : public testing::StoreTest {};

TEST_F(ClassificationCategoriesTest, TheSameClassificationsAsTheWholeLoaderWithTheirCategories) {
  teller::cache::save_tx_intelligence({{"t1", "expense", "expense", "Groceries", "Supermarket"},
                                       {"t2", "income", "income", "", ""},
                                       {"t3", "expense", "expense", "Uncategorized", ""},
                                       {"t4", "expense", "expense", "Travel", ""}});
  // A column that is not text leaves the classification out of both.
  testing::store_exec("UPDATE transaction_intelligence SET subcategory = x'00' WHERE tx_id = 't4'");

  auto whole = teller::cache::load_all_tx_intelligence();
  auto categories = teller::cache::load_all_tx_categories();
  ASSERT_TRUE(whole.ok());
  ASSERT_TRUE(categories.ok());
  std::unordered_map<std::string, std::string> expected;
  for (const auto& [id, classification] : *whole) expected[id] = classification.category;
  EXPECT_EQ(*categories, expected);
  EXPECT_EQ(*categories,
            (std::unordered_map<std::string, std::string>{{"t1", "Groceries"}, {"t2", ""}, {"t3", "Uncategorized"}}));
}

}  // namespace
}  // namespace wexo
