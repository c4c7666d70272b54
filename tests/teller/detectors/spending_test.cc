// Spending totals: the excluded categories, income beside spending, shares
// of the total, the cent ties of the order, and the inclusive date range.
#include "teller/detectors/spending.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tx_values.h"

namespace wexo::teller::analytics {
namespace {

using testing::spend;

// The description is the same "SHOP" for every value, so tests built on this helper vary date,
// amount and category alone. Amounts are texts in which a positive sign is money spent and a minus
// sign is income.
json in_category(const std::string& date, const std::string& amount, const std::string& category) {
  return spend(date, amount, "SHOP", {{"category", category}});
}

// With no input the date range holds empty strings rather than nulls, the amounts still read
// "$0.00", and the category list is an empty array.
TEST(SpendingTest, EmptyList) {
  EXPECT_EQ(analyze_spending({}), json::parse(R"({"date_range": {"from": "", "to": ""}, "net": "$0.00",
      "spending_by_category": [], "total_income": "$0.00", "total_spending": "$0.00"})"));
}

TEST(SpendingTest, ExcludedCategoriesAndIncome) {
  const std::vector<json> txs = {
      in_category("2024-01-02", "25", "Groceries"),
      in_category("2024-01-03", "175", "Shopping"),
      spend("2024-01-04", "40", "NO CATEGORY"),
      in_category("2024-01-05", "50", "Uncategorized"),
      in_category("2024-01-06", "60", "Transfers & Fees"),
      in_category("2024-01-07", "70", "Tax"),
      in_category("2024-01-07", "70", "Income"),
      in_category("2024-01-07", "70", "Investments"),
      in_category("2024-01-07", "70", "Loan & Debt"),
      in_category("2024-01-08", "-100", "Income"),          // income counts
      in_category("2024-01-09", "-900", "Transfers & Fees"),  // income in transfers does not
      in_category("2024-01-10", "-30", "Groceries"),        // a refund is income by the sign rules
      in_category("2024-01-11", "80", "groceries"),         // categories are exact
  };
  // Spending is 25 + 175 + 80 = 280 and income is 100 + 30 = 130, so the net is 130 - 280 = -150,
  // written with the minus after the dollar sign. The refund of 30 adds to income and leaves the
  // Groceries entry at $25.00 with one transaction.
  const json summary = analyze_spending(txs);
  EXPECT_EQ(summary["total_spending"], "$280.00");
  EXPECT_EQ(summary["total_income"], "$130.00");
  EXPECT_EQ(summary["net"], "$-150.00");
  EXPECT_EQ(summary["date_range"], (json{{"from", "2024-01-02"}, {"to", "2024-01-11"}}));
  // Entries run from the largest amount down. Shares are taken of the counted 280 and rounded to
  // one decimal: 80 / 280 = 28.57 gives "28.6%", and 25 / 280 = 8.93 gives "8.9%".
  EXPECT_EQ(summary["spending_by_category"], json::parse(R"([
      {"amount": "$175.00", "category": "Shopping", "percentage": "62.5%", "transaction_count": 1},
      {"amount": "$80.00", "category": "groceries", "percentage": "28.6%", "transaction_count": 1},
      {"amount": "$25.00", "category": "Groceries", "percentage": "8.9%", "transaction_count": 1}])"));
}

// The two Travel charges merge into one entry of 175 out of 200, which is 87.5%, and the remaining
// 25 is 12.5%.
TEST(SpendingTest, ShareOfTheTotal) {
  const std::vector<json> txs = {in_category("2024-01-02", "25", "Groceries"),
                                 in_category("2024-01-02", "100", "Travel"),
                                 in_category("2024-01-03", "75", "Travel")};
  const json entries = analyze_spending(txs)["spending_by_category"];
  EXPECT_EQ(entries[0], (json{{"amount", "$175.00"}, {"category", "Travel"}, {"percentage", "87.5%"},
                              {"transaction_count", 2}}));
  EXPECT_EQ(entries[1]["percentage"], "12.5%");
}

// Total spending is zero here, so there is no total to take a share of and the list must come out
// as an empty array.
TEST(SpendingTest, IncomeOnlyGivesNoEntries) {
  const json summary = analyze_spending({in_category("2024-01-08", "-100", "Income")});
  EXPECT_EQ(summary["spending_by_category"], json::array());
  EXPECT_EQ(summary["net"], "$100.00");
}

TEST(SpendingTest, CategoriesEqualToTheCentKeepFirstSeenOrder) {
  const std::vector<json> txs = {in_category("2024-01-02", "10.001", "Travel"),
                                 in_category("2024-01-02", "10.004", "Shopping"),
                                 in_category("2024-01-02", "10.006", "Groceries")};
  const json entries = analyze_spending(txs)["spending_by_category"];
  // Stops the test before the lookups below, since indexing a const json array past its end is
  // undefined.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["category"], "Groceries") << "$10.01 above the two $10.00";
  EXPECT_EQ(entries[1]["category"], "Travel") << "ties keep first-seen order, though 10.004 > 10.001";
  EXPECT_EQ(entries[2]["category"], "Shopping");
}

TEST(SpendingTest, PendingLeftOut) {
  const json summary = analyze_spending(
      {in_category("2024-01-02", "25", "Groceries"), spend("2024-03-01", "30", "X", {{"status", "pending"},
                                                                                      {"category", "Groceries"}})});
  EXPECT_EQ(summary["total_spending"], "$25.00");
  EXPECT_EQ(summary["date_range"]["to"], "2024-01-02") << "a pending transaction widens nothing";
}

// The amounts are distinct powers of two, so each total tells exactly which transactions were
// inside: 6 is 2 + 4, 19 is 1 + 2 + 16, and 31 is all five.
TEST(SpendingTest, InclusiveDateRange) {
  const std::vector<json> txs = {
      in_category("2023-12-31", "1", "Groceries"), in_category("2024-01-01", "2", "Groceries"),
      in_category("2024-01-31", "4", "Groceries"), in_category("2024-02-01", "8", "Groceries"),
      spend("", "16", "NO DATE", {{"category", "Groceries"}, {"date", nullptr}}),
  };
  const json bounded = analyze_spending(txs, "2024-01-01", "2024-01-31");
  EXPECT_EQ(bounded["total_spending"], "$6.00");
  EXPECT_EQ(bounded["date_range"], (json{{"from", "2024-01-01"}, {"to", "2024-01-31"}}));
  EXPECT_EQ(analyze_spending(txs, std::nullopt, "2024-01-01")["total_spending"], "$19.00")
      << "without a start, an undated transaction is inside";
  // 4 + 8 = 12: the start day itself counts, and once a start is given the undated 16 drops out.
  EXPECT_EQ(analyze_spending(txs, "2024-01-31")["total_spending"], "$12.00");
  const json open = analyze_spending(txs);
  EXPECT_EQ(open["total_spending"], "$31.00");
  EXPECT_EQ(open["date_range"], (json{{"from", "2023-12-31"}, {"to", "2024-02-01"}}))
      << "an empty date widens nothing";
}

}  // namespace
}  // namespace wexo::teller::analytics
