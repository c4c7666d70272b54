// Budget months and their categories: upserts keyed by month and by
// (month, category), the element defaults, the updates that create nothing,
// and the readers' handling of failures and unreadable rows.
#include "teller/cache/budgets.h"

#include <gtest/gtest.h>

#include <regex>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// The fixture adds nothing to its base, whose log_ the reader tests use to tell a skipped row from
// a failed query.
class BudgetsTest : public testing::StoreTest {};

// This builds a complete element with all four keys well typed. Tests about missing or wrong keys
// write their JSON out by hand instead.
json category(const char* id, const char* name, double budgeted, const char* mode) {
  return json{{"id", id}, {"category", name}, {"budgeted", budgeted}, {"rollover_mode", mode}};
}

// The three updating writers change rows that exist and treat no match as success, so a caller
// cannot learn from the status whether the month was there. Only set_budget_month creates rows.
TEST_F(BudgetsTest, AMonthNeverSetIsNotCreatedByTheUpdatingWriters) {
  EXPECT_FALSE(get_budget_month("2024-05"));
  EXPECT_TRUE(close_budget_month("2024-05").ok());
  EXPECT_TRUE(set_month_rollover("2024-05", 10, 20).ok());
  EXPECT_TRUE(set_rollover_amounts("2024-05", "Food", 5).ok());
  EXPECT_FALSE(get_budget_month("2024-05"));
  EXPECT_EQ(store_count("budget_months"), 0);
  EXPECT_EQ(store_count("budget_categories"), 0);
  auto months = list_budget_months();
  // An empty table gives an empty list and not an error.
  ASSERT_TRUE(months.ok()) << months.error();
  EXPECT_TRUE(months->empty());
}

// Byte order puts capitals before small letters, so the expected sequence is Rent, Travel,
// groceries, although groceries was written first.
TEST_F(BudgetsTest, GetGivesTheMonthAndItsCategoriesInByteOrder) {
  ASSERT_TRUE(set_budget_month("2024-05",
                               {category("c1", "groceries", 400, "carry_positive"), category("c2", "Travel", 150.5, "none"),
                                category("c3", "Rent", 1200, "carry_all")},
                               5000, 3200.25)
                  .ok());
  // A second month with its own category is present while the first is read, so a category query
  // that forgot to filter by month would show up.
  ASSERT_TRUE(set_budget_month("2024-06", {category("c4", "Other month", 1, "none")}, 1, 2).ok());
  const auto month = get_budget_month("2024-05");
  ASSERT_TRUE(month);
  // A month that was planned but not rolled over or closed has zero totals, closed as a boolean
  // false and closed_at as the empty string, so readers need not handle null for these fields.
  const json expected = {
      {"month_info",
       {{"month", "2024-05"},
        {"income_planned", 5000.0},
        {"expense_planned", 3200.25},
        {"rollover_in", 0.0},
        {"rollover_out", 0.0},
        {"closed", false},
        {"closed_at", ""}}},
      {"categories",
       {{{"id", "c3"}, {"month", "2024-05"}, {"category", "Rent"}, {"budgeted", 1200.0}, {"spent", 0.0},
         {"rollover_mode", "carry_all"}, {"rollover_amount", 0.0}},
        {{"id", "c2"}, {"month", "2024-05"}, {"category", "Travel"}, {"budgeted", 150.5}, {"spent", 0.0},
         {"rollover_mode", "none"}, {"rollover_amount", 0.0}},
        {{"id", "c1"}, {"month", "2024-05"}, {"category", "groceries"}, {"budgeted", 400.0}, {"spent", 0.0},
         {"rollover_mode", "carry_positive"}, {"rollover_amount", 0.0}}}}};
  EXPECT_EQ(*month, expected);
  // JSON equality does not tell 5000 from 5000.0, so the number type needs checks of its own.
  EXPECT_TRUE(month->at("month_info").at("income_planned").is_number_float());
  EXPECT_TRUE(month->at("categories").at(0).at("budgeted").is_number_float()) << "1200 is read back as a real";

  // The earliest month is written last, so the listing below can come out right only if it is
  // sorted.
  ASSERT_TRUE(set_budget_month("2023-12", {}, 0, 0).ok());
  auto months = list_budget_months();
  ASSERT_TRUE(months.ok()) << months.error();
  EXPECT_EQ(*months, (std::vector<std::string>{"2023-12", "2024-05", "2024-06"}));
  EXPECT_EQ(store_count("budget_categories"), 4) << "an empty list writes only the month row";
  EXPECT_TRUE(log_.messages().empty());
}

// Wrong types are replaced by defaults, not rejected: "12" as a budget becomes 0 and a numeric id
// becomes the empty string. A value that is no object at all still writes a row, made of defaults
// only. Negative budgets are kept as they are.
TEST_F(BudgetsTest, ElementsTakeDefaultsForMissingOrIllTypedKeys) {
  struct Case {
    const char* name;
    json element;
    const char* id;
    const char* category;
    double budgeted;
    const char* mode;
  };
  const Case cases[] = {
      {"complete", category("x1", "Food", 12.5, "none"), "x1", "Food", 12.5, "none"},
      {"no rollover_mode", {{"id", "x2"}, {"category", "Food"}, {"budgeted", 3}}, "x2", "Food", 3, "carry_positive"},
      {"rollover_mode not a string", {{"id", "x3"}, {"category", "Food"}, {"budgeted", 3}, {"rollover_mode", 7}}, "x3",
       "Food", 3, "carry_positive"},
      {"no budgeted", {{"id", "x4"}, {"category", "Food"}, {"rollover_mode", "none"}}, "x4", "Food", 0, "none"},
      {"budgeted as text", {{"id", "x5"}, {"category", "Food"}, {"budgeted", "12"}}, "x5", "Food", 0, "carry_positive"},
      {"budgeted as an integer", {{"id", "x6"}, {"category", "Food"}, {"budgeted", 40}}, "x6", "Food", 40,
       "carry_positive"},
      {"budgeted negative", {{"id", "x7"}, {"category", "Food"}, {"budgeted", -2.25}}, "x7", "Food", -2.25,
       "carry_positive"},
      {"no id", {{"category", "Food"}, {"budgeted", 1}}, "", "Food", 1, "carry_positive"},
      {"id not a string", {{"id", 9}, {"category", "Food"}}, "", "Food", 0, "carry_positive"},
      {"no category", {{"id", "x10"}}, "x10", "", 0, "carry_positive"},
      {"not an object", json(42), "", "", 0, "carry_positive"},
      {"an array", json::array({"id", "x"}), "", "", 0, "carry_positive"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Most cases share the category Food, so each needs its own month to get a fresh row. The
    // months are numbered without padding, 2030-1 and so on, which shows that the text is used as
    // a key without a check of its form.
    const std::string month = "2030-" + std::to_string(++n);  // one month each: the keys do not meet
    const Status set = set_budget_month(month, {c.element}, 0, 0);
    ASSERT_TRUE(set.ok()) << c.name << ": " << set.error();
    const auto read = get_budget_month(month);
    ASSERT_TRUE(read) << c.name;
    // One element must give exactly one row, and the size has to be right before element 0 is
    // read.
    ASSERT_EQ(read->at("categories").size(), 1u) << c.name;
    const json& row = read->at("categories").at(0);
    EXPECT_EQ(row.at("id"), c.id) << c.name;
    EXPECT_EQ(row.at("category"), c.category) << c.name;
    EXPECT_EQ(row.at("budgeted").get<double>(), c.budgeted) << c.name;
    EXPECT_EQ(row.at("rollover_mode"), c.mode) << c.name;
    // The empty ids of several cases may not clash with each other.
    store_exec("DELETE FROM budget_categories");
  }
}

// Planning again replaces the planned figures and the mode of the categories named, and leaves the
// rest alone: rollover totals, spent amounts, the closed mark, row ids and categories not
// mentioned.
TEST_F(BudgetsTest, SettingAMonthAgainUpdatesRowsInPlace) {
  ASSERT_TRUE(set_budget_month("2024-05", {category("c1", "Food", 100, "none"), category("c2", "Fun", 50, "none")},
                               3000, 2000)
                  .ok());
  // These values differ from the defaults on purpose, so a plan that reset a column to zero or to
  // open would be noticed.
  ASSERT_TRUE(set_month_rollover("2024-05", 12.5, -3).ok());
  ASSERT_TRUE(set_rollover_amounts("2024-05", "Food", 7.25).ok());
  ASSERT_TRUE(close_budget_month("2024-05").ok());
  // Spent is set by direct SQL because the cache calls used in these tests offer no way to write
  // it.
  store_exec("UPDATE budget_categories SET spent = 9 WHERE id = 'c1'");
  // The stamp is kept to show later that planning a closed month does not stamp it again.
  const std::string closed_at = store_text("SELECT closed_at FROM budget_months");

  // Food comes again under another id and without a mode; Fun is omitted.
  ASSERT_TRUE(set_budget_month("2024-05", {json{{"id", "other"}, {"category", "Food"}, {"budgeted", 120}}}, 3100, 2100)
                  .ok());
  const auto month = get_budget_month("2024-05");
  ASSERT_TRUE(month);
  const json& info = month->at("month_info");
  EXPECT_EQ(info.at("income_planned"), 3100.0);
  EXPECT_EQ(info.at("expense_planned"), 2100.0);
  EXPECT_EQ(info.at("rollover_in"), 12.5) << "rollover totals survive a new plan";
  EXPECT_EQ(info.at("rollover_out"), -3.0);
  EXPECT_EQ(info.at("closed"), true) << "the closed mark survives a new plan";
  EXPECT_EQ(info.at("closed_at"), closed_at);
  const json& categories = month->at("categories");
  ASSERT_EQ(categories.size(), 2u) << "the omitted category stays";
  EXPECT_EQ(categories.at(0).at("category"), "Food");
  // Rows are matched by month and category. The new id "other" is dropped, so anything that refers
  // to the row by its first id keeps working.
  EXPECT_EQ(categories.at(0).at("id"), "c1") << "the row keeps its id";
  EXPECT_EQ(categories.at(0).at("budgeted"), 120.0);
  EXPECT_EQ(categories.at(0).at("rollover_mode"), "carry_positive") << "a missing mode overwrites the old one";
  EXPECT_EQ(categories.at(0).at("rollover_amount"), 7.25);
  EXPECT_EQ(categories.at(0).at("spent"), 9.0);
  EXPECT_EQ(categories.at(1).at("id"), "c2");
  EXPECT_EQ(categories.at(1).at("budgeted"), 50.0);

  // The element may also repeat its own row's id.
  ASSERT_TRUE(set_budget_month("2024-05", {category("c2", "Fun", 60, "none")}, 0, 0).ok());
  // Repeating the row's own id does not trip the unique constraint on ids, and the budget changes
  // from 50 to 60 in place.
  EXPECT_EQ(store_text("SELECT budgeted FROM budget_categories WHERE id = 'c2'"), "60.0");
  EXPECT_EQ(store_count("budget_categories"), 2);
}

TEST_F(BudgetsTest, AnIdHeldByAnotherRowStopsAtThatElementAndKeepsWhatCameBefore) {
  // Ids are unique across all months, so this row in April blocks the same id in May even though
  // month and category differ.
  ASSERT_TRUE(set_budget_month("2024-04", {category("taken", "Food", 1, "none")}, 1, 1).ok());
  // The elements are written in order. Rent succeeds, Fun clashes over its id and ends the call,
  // and Gas is not attempted. A caller that gets an error must therefore expect a partly written
  // month.
  const Status set = set_budget_month(
      "2024-05", {category("a", "Rent", 900, "none"), category("taken", "Fun", 2, "none"), category("b", "Gas", 3, "none")},
      4000, 3000);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), "Failed to upsert budget category: UNIQUE constraint failed: budget_categories.id");
  // No database transaction spans the steps: the month and the element before the failure stay.
  const auto month = get_budget_month("2024-05");
  ASSERT_TRUE(month);
  EXPECT_EQ(month->at("month_info").at("income_planned"), 4000.0);
  ASSERT_EQ(month->at("categories").size(), 1u);
  EXPECT_EQ(month->at("categories").at(0).at("id"), "a");
  // The clash is reported as an error and does not take over the row: the id still belongs to
  // April's Food.
  EXPECT_EQ(store_text("SELECT month || '/' || category FROM budget_categories WHERE id = 'taken'"), "2024-04/Food");
}

// The month row is written first, and its failure ends the call before any category. Otherwise
// categories could exist for a month that the reader does not find.
TEST_F(BudgetsTest, AFailedMonthWriteWritesNoCategory) {
  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON budget_months BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status set = set_budget_month("2024-05", {category("a", "Rent", 900, "none")}, 1, 1);
  // The trigger is removed before the assertions, since a failing ASSERT would return and leave
  // inserts refused.
  store_exec("DROP TRIGGER temp.refuse");
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), "Failed to upsert budget month: boom");
  EXPECT_EQ(store_count("budget_months"), 0);
  EXPECT_EQ(store_count("budget_categories"), 0);
}

// The same trigger method is used on updates here, with the table chosen per case because two of
// the writers change the month row and one changes a category row.
TEST_F(BudgetsTest, UpdatingWritersReportTheirFailures) {
  struct Case {
    const char* name;
    const char* table;
    // The calls take no arguments, so the lambdas capture nothing and convert to a plain function
    // pointer.
    Status (*write)();
    const char* error;
  };
  const Case cases[] = {
      {"close", "budget_months", [] { return close_budget_month("2024-05"); }, "Failed to close budget month: boom"},
      {"month rollover", "budget_months", [] { return set_month_rollover("2024-05", 1, 2); },
       "Failed to set month rollover: boom"},
      {"rollover amount", "budget_categories", [] { return set_rollover_amounts("2024-05", "Food", 3); },
       "Failed to set rollover amount: boom"},
  };
  // Both the month and the Food row must exist, because an update that matches no row does not
  // fire the trigger and would be reported as a success.
  ASSERT_TRUE(set_budget_month("2024-05", {category("c1", "Food", 100, "none")}, 10, 20).ok());
  for (const Case& c : cases) {
    store_exec(std::string("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ") + c.table +
               " BEGIN SELECT RAISE(ABORT, 'boom'); END");
    const Status written = c.write();
    store_exec("DROP TRIGGER temp.refuse");
    ASSERT_FALSE(written.ok()) << c.name;
    EXPECT_EQ(written.error(), c.error) << c.name;
  }
  // After three refused updates, the values they aimed at must still be the ones a new plan starts
  // with.
  const auto month = get_budget_month("2024-05");
  ASSERT_TRUE(month);
  EXPECT_EQ(month->at("month_info").at("closed"), false);
  EXPECT_EQ(month->at("month_info").at("rollover_in"), 0.0);
  EXPECT_EQ(month->at("categories").at(0).at("rollover_amount"), 0.0);
}

// The time comes from the database as text, with year first and seconds last. In this form text
// order is time order, so the stamp can be compared with the current time as a string.
TEST_F(BudgetsTest, ClosingStampsTheDatabaseTimeEveryTime) {
  ASSERT_TRUE(set_budget_month("2024-05", {}, 0, 0).ok());
  ASSERT_TRUE(close_budget_month("2024-05").ok());
  auto month = get_budget_month("2024-05");
  ASSERT_TRUE(month);
  EXPECT_EQ(month->at("month_info").at("closed"), true);
  const std::string stamp = month->at("month_info").at("closed_at");
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << stamp;
  EXPECT_LE(stamp, store_text("SELECT datetime('now')"));

  // The stamp has a resolution of one second, so two closes in a row could well produce equal
  // text. Planting an old value makes the second stamp visible without waiting.
  store_exec("UPDATE budget_months SET closed_at = '2000-01-01 00:00:00'");
  ASSERT_TRUE(close_budget_month("2024-05").ok());
  EXPECT_NE(store_text("SELECT closed_at FROM budget_months"), "2000-01-01 00:00:00") << "closing again stamps again";
  // A closed month can still be written.
  EXPECT_TRUE(set_budget_month("2024-05", {category("c", "Food", 1, "none")}, 5, 5).ok());
  EXPECT_EQ(store_count("budget_categories"), 1);
}

// Each statement puts a value of the wrong kind into one column, and the whole month must then
// read as nothing instead of showing a made-up figure. 4294967296 is 2 to the 32nd: cut down to 32
// bits it would become 0 and pass for an open month.
TEST_F(BudgetsTest, AnUnreadableMonthRowReadsAsNothing) {
  struct Case {
    const char* name;
    const char* update;
  };
  const Case cases[] = {
      {"closed as text", "UPDATE budget_months SET closed = 'yes'"},
      {"closed beyond 32 bits", "UPDATE budget_months SET closed = 4294967296"},
      {"planned income as text", "UPDATE budget_months SET income_planned = 'lots'"},
      {"closed_at as a blob", "UPDATE budget_months SET closed_at = X'35'"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_budget_month("2024-05", {}, 1, 2).ok()) << c.name;
    // Reading the month before it is damaged makes sure that the later empty result comes from the
    // update and not from a failed setup.
    ASSERT_TRUE(get_budget_month("2024-05")) << c.name;
    store_exec(c.update);
    EXPECT_FALSE(get_budget_month("2024-05")) << c.name;
    // The row must be deleted, not just planned again. A new plan keeps closed and closed_at, so a
    // bad value there would carry over and make the next case fail at its first read.
    store_exec("DELETE FROM budget_months");
  }
}

// Problems with categories do not cost the caller the month itself. One bad row is skipped, and a
// category query that fails altogether gives an empty array. The log is the only sign that
// something is missing.
TEST_F(BudgetsTest, CategoryFailuresLeaveTheMonthWithWhatCouldBeRead) {
  ASSERT_TRUE(set_budget_month("2024-05", {category("c1", "Food", 10, "none"), category("c2", "Fun", 20, "none")}, 1, 2)
                  .ok());
  store_exec("UPDATE budget_categories SET budgeted = 'much' WHERE id = 'c1'");
  auto month = get_budget_month("2024-05");
  ASSERT_TRUE(month);
  ASSERT_EQ(month->at("categories").size(), 1u);
  EXPECT_EQ(month->at("categories").at(0).at("id"), "c2");
  const auto skipped = log_.messages("[TellerCache] skipped row: ");
  ASSERT_EQ(skipped.size(), 1u);
  // The log entry has to name the column that could not be read, so that the bad value can be
  // found.
  EXPECT_NE(skipped[0].find("budgeted"), std::string::npos) << skipped[0];

  // The skipped row is already logged, and the last check compares the entire log, so it has to
  // start empty here.
  log_.clear();
  store_exec("ALTER TABLE budget_categories RENAME TO budget_categories_aside");
  month = get_budget_month("2024-05");
  // The name is restored before the assertions, since one of them may return early.
  store_exec("ALTER TABLE budget_categories_aside RENAME TO budget_categories");
  ASSERT_TRUE(month);
  EXPECT_EQ(month->at("categories"), json::array());
  EXPECT_EQ(month->at("month_info").at("month"), "2024-05");
  EXPECT_EQ(log_.messages(), (std::vector<std::string>{
                                 "[TellerCache] budget_categories prepare failed: no such table: budget_categories"}));
}

// The listing tells an unreadable row from a failed query, as the bill calendar does: the first is
// logged and left out, the second becomes an error, so an empty list always means that the query
// ran.
TEST_F(BudgetsTest, ListingFailsWhenTheMonthsCannotBeQueried) {
  ASSERT_TRUE(set_budget_month("2024-05", {}, 0, 0).ok());
  ASSERT_TRUE(set_budget_month("2024-06", {}, 0, 0).ok());
  // The cast changes the stored type and not the bytes. The reader goes by the type, so the month
  // no longer counts as text.
  store_exec("UPDATE budget_months SET month = CAST(month AS BLOB) WHERE month = '2024-06'");
  auto months = list_budget_months();
  ASSERT_TRUE(months.ok()) << months.error();
  EXPECT_EQ(*months, std::vector<std::string>{"2024-05"}) << "a month stored as a blob is left out";
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 1u);

  store_exec("ALTER TABLE budget_months RENAME TO budget_months_aside");
  months = list_budget_months();
  store_exec("ALTER TABLE budget_months_aside RENAME TO budget_months");
  ASSERT_FALSE(months.ok());
  EXPECT_EQ(months.error(), "no such table: budget_months");
}

}  // namespace
}  // namespace wexo::teller::cache
