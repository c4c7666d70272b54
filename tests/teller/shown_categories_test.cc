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
  // The id "merchant" is listed twice, at positions 2 and 5. Only the first gets a merchant
  // category below, which shows that merchant categories go by position and stored ones by id.
  for (const char* id : {"chosen", "chosen_unstored", "merchant", "stored_only", "none", "merchant"}) {
    TellerTransaction tx;
    tx.id = id;
    txs.push_back(tx);
  }
  // One merchant category per listed transaction, as the pass makes them.
  ShownCategories merchant;
  // A null entry means that no merchant places the transaction. Positions 3 to 5 stay null.
  merchant.at.assign(txs.size(), nullptr);
  merchant.at[0] = teller::dashboard::category_text(merchant, "Shopping");
  merchant.at[1] = teller::dashboard::category_text(merchant, "Shopping");
  merchant.at[2] = teller::dashboard::category_text(merchant, "Groceries");
  const teller::finance::CategoryMap stored{
      {"chosen", "Travel"}, {"merchant", "Dining"}, {"stored_only", "Income"}, {"unlisted", "Fees"}};
  // An override only marks the stored category as the user's choice. "chosen_unstored" is marked
  // but has nothing stored, so it falls back to the merchant's Shopping.
  const std::unordered_set<std::string> overrides{"chosen", "chosen_unstored", "stored_only"};

  // The merchant categories are moved in, so they must not be read after this call.
  const ShownCategories shown = teller::dashboard::shown_categories(txs, std::move(merchant), stored, overrides);

  const struct {
    const char* name;
    std::size_t position;
    const char* category;  // null: none shown
  } cases[] = {
      {"a chosen category that is stored", 0, "Travel"},
      {"a chosen category that is not stored keeps the merchant's", 1, "Shopping"},
      {"the merchant's over the stored one", 2, "Groceries"},
      {"the stored one where no merchant places it", 3, "Income"},
      {"none without either", 4, nullptr},
      {"the stored one for a repeat that no merchant placed", 5, "Dining"},
      {"none past the listed transactions", 6, nullptr},
  };
  for (const auto& c : cases) {
    // Position 6 is one past the six listed transactions and must give null, not an out-of-range
    // read.
    const std::string* category = teller::dashboard::shown_category(shown, c.position);
    if (c.category == nullptr) {
      EXPECT_EQ(category, nullptr) << c.name;
    } else {
      ASSERT_NE(category, nullptr) << c.name;
      EXPECT_EQ(*category, c.category) << c.name;
    }
  }
  // Shopping was set for two positions but counts once. Fees belongs to an id that is not listed,
  // so it adds no text.
  EXPECT_EQ(shown.texts.size(), 5u) << "Shopping, Groceries, Travel, Income and Dining, each held once";
}

}  // namespace
}  // namespace wexo
