// The live dashboard's shown categories: the user's choice over the merchant
// category over the stored one, and one held text for equal categories.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "teller/dashboard/merchant_categories.h"

namespace wexo {
namespace {

using teller::TellerTransaction;
using teller::dashboard::ShownCategories;

TEST(ShownCategoriesTest, TheUsersChoiceWinsThenTheMerchantThenTheStore) {
  std::vector<TellerTransaction> txs;
  for (const char* id : {"chosen", "chosen_unstored", "merchant", "stored_only", "none", "merchant"}) {
    TellerTransaction tx;
    tx.id = id;
    txs.push_back(tx);
  }
  // The merchant categories view the transactions' ids, as the pass makes them.
  ShownCategories merchant;
  merchant.by_id[txs[0].id] = teller::dashboard::category_text(merchant, "Shopping");
  merchant.by_id[txs[1].id] = teller::dashboard::category_text(merchant, "Shopping");
  merchant.by_id[txs[2].id] = teller::dashboard::category_text(merchant, "Groceries");
  const teller::finance::CategoryMap stored{
      {"chosen", "Travel"}, {"merchant", "Dining"}, {"stored_only", "Income"}, {"unlisted", "Fees"}};
  const std::unordered_set<std::string> overrides{"chosen", "chosen_unstored", "stored_only"};

  const ShownCategories shown = teller::dashboard::shown_categories(txs, std::move(merchant), stored, overrides);

  const struct {
    const char* name;
    const char* id;
    const char* category;  // null: none shown
  } cases[] = {
      {"a chosen category that is stored", "chosen", "Travel"},
      {"a chosen category that is not stored keeps the merchant's", "chosen_unstored", "Shopping"},
      {"the merchant's over the stored one", "merchant", "Groceries"},
      {"the stored one where no merchant places it", "stored_only", "Income"},
      {"none without either", "none", nullptr},
      {"none for a transaction not listed", "unlisted", nullptr},
  };
  for (const auto& c : cases) {
    const std::string* category = teller::dashboard::shown_category(shown, c.id);
    if (c.category == nullptr) {
      EXPECT_EQ(category, nullptr) << c.name;
    } else {
      ASSERT_NE(category, nullptr) << c.name;
      EXPECT_EQ(*category, c.category) << c.name;
    }
  }
  EXPECT_EQ(shown.texts.size(), 4u) << "Shopping, Groceries, Travel and Income, each held once";
}

}  // namespace
}  // namespace wexo
