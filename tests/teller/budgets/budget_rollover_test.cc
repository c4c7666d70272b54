// Budget months through their operations: planning sums by category name,
// the rollover amount of each mode, preview, apply (target rows that do not
// exist are reported, not counted) and close.
#include <gtest/gtest.h>

#include <string>

#include "teller/budgets/rollover.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

namespace budgets = teller::budget_rollover;
using testing::store_exec;
using testing::store_text;

// Planning goes through the code under test, while spent amounts and stored values go through SQL,
// so a test can check what was written without trusting the month reader.
class BudgetRolloverTest : public testing::StoreTest {
 protected:
  // This helper returns a value, so it cannot use ASSERT, which needs a void function. After a
  // failed plan the test is marked as failed and continues with a null JSON value.
  static json plan(const std::string& month, json categories) {
    auto set = budgets::set_month(month, categories);
    EXPECT_TRUE(set.ok()) << set.error();
    return set.ok() ? *set : json();
  }
  // Sets a category row's spent amount, which only outside writers fill.
  static void spend(const std::string& month, const std::string& category, double spent) {
    // The number and names are pasted into the statement as text, 130 becoming 130.000000, so a
    // category containing an apostrophe cannot be used here. A category that was not planned
    // matches no row and is silently left alone.
    store_exec("UPDATE budget_categories SET spent = " + std::to_string(spent) + " WHERE month = '" + month +
               "' AND category = '" + category + "'");
  }
  // Values come back as text in SQLite's own form, which is why the tests compare with "80.0" for
  // a real column and "1" for an integer one. The column argument is inserted as an SQL name.
  static std::string month_value(const std::string& month, const std::string& column) {
    return store_text("SELECT " + column + " FROM budget_months WHERE month = '" + month + "'");
  }
  // The same category name can exist in several months, so both parts of the key are needed to
  // pick one row.
  static std::string row_amount(const std::string& month, const std::string& category) {
    return store_text("SELECT rollover_amount FROM budget_categories WHERE month = '" + month +
                      "' AND category = '" + category + "'");
  }
};

// The remainder is budgeted minus spent. At 100 budgeted and 130 spent, only carry_full_signed
// passes on the -30, and the others give 0. At 40 spent, all but no_rollover give 60. A mode that
// is not recognized, the empty one included, behaves like carry_positive.
TEST_F(BudgetRolloverTest, ModesCarryTheRemainder) {
  struct Case {
    const char* name;
    const char* mode;
    double budgeted;
    double spent;
    double amount;
  };
  const Case cases[] = {
      {"positive overspent", "carry_positive", 100, 130, 0},
      {"signed overspent", "carry_full_signed", 100, 130, -30},
      {"none overspent", "no_rollover", 100, 130, 0},
      {"other mode overspent", "weekly", 100, 130, 0},
      {"positive underspent", "carry_positive", 100, 40, 60},
      {"signed underspent", "carry_full_signed", 100, 40, 60},
      {"none underspent", "no_rollover", 100, 40, 0},
      {"other mode underspent", "", 100, 40, 60},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(budgets::rollover_amount(c.mode, c.budgeted, c.spent), c.amount) << c.name;
}

// A month that was not planned is a normal answer, not an error: the result is ok, its data is
// null and the message names the month.
TEST_F(BudgetRolloverTest, MonthWithoutRowAnswersAMessage) {
  auto got = budgets::get_month("2024-05");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, (json{{"ok", true}, {"data", nullptr}, {"message", "No budget data for month 2024-05"}}));
}

// An item counts as income when its name contains "income" in any ASCII case, so INCOME TAX does
// and Salary does not. Income is 1000 + 50 + 5.5 + 1 = 1056.5. Expenses are 200 for Salary, 7 for
// the nameless item and 0 for Rent, whose budget is text: 207.
TEST_F(BudgetRolloverTest, PlanningSumsIncomeByNameAndStoresEveryItem) {
  const json set = plan("2024-05", json::array({{{"category", "Income"}, {"budgeted", 1000}},
                                                {{"category", "Other income"}, {"budgeted", 50}},
                                                {{"category", "INCOME TAX"}, {"budgeted", 5.5}},
                                                {{"category", "Side Income"}, {"budgeted", 1}},
                                                {{"category", "Salary"}, {"budgeted", 200}},
                                                {{"budgeted", 7}},
                                                {{"category", "Rent"}, {"budgeted", "900"}}}));
  EXPECT_EQ(set["category_count"], 7);
  EXPECT_DOUBLE_EQ(set["income_planned"].get<double>(), 1056.5);
  EXPECT_DOUBLE_EQ(set["expense_planned"].get<double>(), 207);
  auto got = budgets::get_month("2024-05");
  ASSERT_TRUE(got.ok());
  const json& categories = (*got)["data"]["categories"];
  // The size must hold before the first element is read below, so a failure stops the test here.
  ASSERT_EQ(categories.size(), 7u);
  EXPECT_EQ(categories[0]["category"], "");  // the item without a name, first in byte order
  // None of the items brought an id, so planning gave each row one of its own.
  EXPECT_EQ(categories[0]["id"].get<std::string>().size(), 36u);
  // The text "900" is not converted; the row is still stored, with a budget of zero.
  EXPECT_EQ(store_text("SELECT budgeted FROM budget_categories WHERE category = 'Rent'"), "0.0");
}

// The type is checked before the month row is written, so a refused plan leaves no empty month
// behind.
TEST_F(BudgetRolloverTest, NonArrayIsRefusedAndWritesNothing) {
  auto set = budgets::set_month("2024-05", json::object());
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), "categories must be an array");
  EXPECT_EQ(testing::store_count("budget_months"), 0);
}

// Food gives 100 - 130 = -30 and carries it because its mode is signed. Fun has nothing spent and
// no mode given, and carries its full 50. The total is therefore 20.
TEST_F(BudgetRolloverTest, PreviewWritesNothing) {
  plan("2024-01", json::array({{{"category", "Food"}, {"budgeted", 100}, {"rollover_mode", "carry_full_signed"}},
                               {{"category", "Fun"}, {"budgeted", 50}}}));
  spend("2024-01", "Food", 130);
  // February was not planned, yet the preview succeeds: the amounts come from the source month
  // alone.
  auto preview = budgets::rollover_preview("2024-01", "2024-02");
  ASSERT_TRUE(preview.ok()) << preview.error();
  EXPECT_EQ((*preview)["applied"], false);
  EXPECT_DOUBLE_EQ((*preview)["total_rollover"].get<double>(), 20);
  EXPECT_EQ((*preview)["items"][0], (json{{"category", "Food"}, {"budgeted", 100.0}, {"spent", 130.0},
                                          {"remaining", -30.0}, {"mode", "carry_full_signed"},
                                          {"rollover_amount", -30.0}}));
  // Both places where an applied rollover leaves its mark in the source month, the category row
  // and the month row, must still hold their initial zero.
  EXPECT_EQ(row_amount("2024-01", "Food"), "0.0");
  EXPECT_EQ(month_value("2024-01", "rollover_out"), "0.0");

  auto missing = budgets::rollover_preview("2023-12", "2024-01");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Budget month 2023-12 not found");
}

// Food carries 100 - 70 = 30 and Fun its unspent 50. Gifts also has 30 left, but February has no
// such category, so its amount goes to missing_targets and stays out of the total: 80, not 110.
TEST_F(BudgetRolloverTest, ApplyCarriesIntoExistingRowsAndReportsMissingOnes) {
  plan("2024-01", json::array({{{"category", "Food"}, {"budgeted", 100}},
                               {{"category", "Fun"}, {"budgeted", 50}},
                               {{"category", "Gifts"}, {"budgeted", 30}}}));
  plan("2024-02", json::array({{{"category", "Food"}, {"budgeted", 100}}, {{"category", "Fun"}, {"budgeted", 50}}}));
  spend("2024-01", "Food", 70);
  auto applied = budgets::rollover_apply("2024-01", "2024-02");
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_EQ((*applied)["applied"], true);
  EXPECT_DOUBLE_EQ((*applied)["total_rollover"].get<double>(), 80);
  EXPECT_EQ((*applied)["items"], json::parse(R"([{"category":"Food","rollover_amount":30.0},
                                                  {"category":"Fun","rollover_amount":50.0}])"));
  EXPECT_EQ((*applied)["missing_targets"], json::parse(R"([{"category":"Gifts","rollover_amount":30.0}])"));
  EXPECT_EQ(row_amount("2024-02", "Food"), "30.0");
  EXPECT_EQ(row_amount("2024-01", "Gifts"), "0.0") << "a category that did not carry is not written";
  // The two months must agree: what leaves January equals what enters February, with the uncarried
  // 30 in neither.
  EXPECT_EQ(month_value("2024-01", "rollover_out"), "80.0");
  EXPECT_EQ(month_value("2024-02", "rollover_in"), "80.0");
}

// Applying does not create the target month. Without it each category lacks a target row, so the
// total is 0, Food is listed as missing and the count still shows January alone.
TEST_F(BudgetRolloverTest, ApplyIntoMonthWithoutRowCarriesNothing) {
  plan("2024-01", json::array({{{"category", "Food"}, {"budgeted", 100}}}));
  auto applied = budgets::rollover_apply("2024-01", "2024-09");
  ASSERT_TRUE(applied.ok());
  EXPECT_DOUBLE_EQ((*applied)["total_rollover"].get<double>(), 0);
  EXPECT_EQ((*applied)["items"], json::array());
  EXPECT_EQ((*applied)["missing_targets"].size(), 1u);
  EXPECT_EQ(testing::store_count("budget_months"), 1);
}

// February first receives 100 and then acts as a source itself. Its remainder is 100 - 90 = 10;
// the 100 carried in is not added to the budget, or the result would be 110.
TEST_F(BudgetRolloverTest, ChainedRolloverResetsTheMiddleMonth) {
  const json food = json::array({{{"category", "Food"}, {"budgeted", 100}}});
  plan("2024-01", food);
  plan("2024-02", food);
  plan("2024-03", food);
  spend("2024-02", "Food", 90);
  ASSERT_TRUE(budgets::rollover_apply("2024-01", "2024-02").ok());
  EXPECT_EQ(month_value("2024-02", "rollover_in"), "100.0");
  ASSERT_TRUE(budgets::rollover_apply("2024-02", "2024-03").ok());
  // Acting as a source sets the month's incoming total back to zero, so an order of rollovers
  // other than oldest first would leave different totals.
  EXPECT_EQ(month_value("2024-02", "rollover_in"), "0.0");
  EXPECT_EQ(month_value("2024-02", "rollover_out"), "10.0");
  // A category row has one rollover amount for both roles, so the 10 going out replaces the 100
  // that came in.
  EXPECT_EQ(row_amount("2024-02", "Food"), "10.0");
  EXPECT_EQ(month_value("2024-03", "rollover_in"), "10.0");
}

// Each row's own mode decides, so the default_mode of no_rollover does not stop Food, planned
// without a mode, from carrying its whole 100. Fun carries 50 - 80 = -30 under its signed mode,
// and the total is 70.
TEST_F(BudgetRolloverTest, CloseCarriesByRowModeAndStampsTheMonth) {
  plan("2024-01", json::array({{{"category", "Food"}, {"budgeted", 100}},
                               {{"category", "Fun"}, {"budgeted", 50}, {"rollover_mode", "carry_full_signed"}}}));
  plan("2024-02", json::array({{{"category", "Food"}, {"budgeted", 100}}}));
  spend("2024-01", "Fun", 80);
  auto closed = budgets::close_month("2024-01", {{"default_mode", "no_rollover"}, {"target_month", "2024-02"}});
  ASSERT_TRUE(closed.ok()) << closed.error();
  EXPECT_EQ((*closed)["target_month"], "2024-02");
  EXPECT_DOUBLE_EQ((*closed)["total_rollover_out"].get<double>(), 70);
  EXPECT_EQ((*closed)["details"][1]["mode"], "carry_full_signed");
  EXPECT_EQ(month_value("2024-01", "closed"), "1");
  EXPECT_NE(month_value("2024-01", "closed_at"), "");
  EXPECT_EQ(month_value("2024-01", "rollover_out"), "70.0");
  // Closing writes the total into the target's month row only, whereas applying a rollover also
  // fills the category rows. That is why Fun, which February lacks, still counts here.
  EXPECT_EQ(month_value("2024-02", "rollover_in"), "70.0");
  EXPECT_EQ(row_amount("2024-02", "Food"), "0.0") << "the target's categories are not touched";

  const std::string first_close = month_value("2024-01", "closed_at");
  // The options are an array instead of an object, so no target can be read from them. The close
  // still runs, recomputes the same 70 from unchanged rows and reports an empty target.
  auto again = budgets::close_month("2024-01", json::array());
  ASSERT_TRUE(again.ok()) << "a closed month closes again";
  EXPECT_EQ((*again)["target_month"], "");
  EXPECT_DOUBLE_EQ((*again)["total_rollover_out"].get<double>(), 70);
  EXPECT_EQ(month_value("2024-02", "rollover_in"), "70.0") << "no target named, none updated";

  // Closing needs the source month to exist and fails with the same message as the preview does.
  auto missing = budgets::close_month("2023-01", json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Budget month 2023-01 not found");
}

}  // namespace
}  // namespace wexo
