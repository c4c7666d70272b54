// Category rule rows: the listing's stage order, the silent skip of
// unreadable rows, the defaults of a created rule, and what update, match
// counting and deletion change.
#include "teller/cache/category_rules.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Runs the rule functions against the fixture's store and reads the results back mostly through
// list_rules, so a fault in the listing shows up in nearly every test. Raw SQL sets up what the
// functions are not asked to write: odd stages, wrongly typed values, old timestamps and counts.
// Temporary triggers that abort a write, and a renamed table, stand in for database failures.
// Those are undone within the same test, before the results are checked.
class CategoryRulesTest : public testing::StoreTest {};

// Stored times have a resolution of one second, so a rule created and updated within the same
// second could show equal times. Planting this old value makes a rewritten timestamp certain to
// differ.
constexpr const char* kOldTime = "2000-01-01 00:00:00";

// Inserts a rule row with the given stage, sort order and enabled value
// (SQL literals) and plain texts for the rest.
void insert_rule(const std::string& id, const std::string& stage, const std::string& sort_order,
                 const std::string& enabled = "1") {
  // Id and stage are pasted between single quotes and must not contain one. Sort order and enabled
  // go in bare, so any SQL literal works. The columns not named here, such as match_count and the
  // two times, get the table's defaults.
  store_exec(
      "INSERT INTO category_rules (id, stage, conditions_json, actions_json, enabled, sort_order, source) "
      "VALUES ('" +
      id + "', '" + stage + "', '[]', '[]', " + enabled + ", " + sort_order + ", 'manual')");
}

std::vector<std::string> listed_ids() {
  auto rules = list_rules();
  // A failed listing is recorded as a test failure and yields an empty list, so the caller's own
  // comparison still runs.
  EXPECT_TRUE(rules.ok()) << rules.error();
  std::vector<std::string> ids;
  if (rules.ok()) {
    for (const CategoryRule& rule : *rules) ids.push_back(rule.id);
  }
  return ids;
}

// The one listed rule, or a rule with no id.
CategoryRule only_rule() {
  auto rules = list_rules();
  // No rows, several rows and a failed listing all give the blank rule, so callers need exactly
  // one readable row in the table.
  return rules.ok() && rules->size() == 1 ? rules->front() : CategoryRule{};
}

// Rows go in out of order, and the unknown stages hold the lowest sort orders, -9 and -5. They
// must still come last, which shows that stage outranks sort order.
TEST_F(CategoryRulesTest, ListedByStageRankThenSortOrder) {
  insert_rule("post-1", "post", "1");
  insert_rule("other", "later", "-5");
  insert_rule("default-2", "default", "2");
  insert_rule("pre-9", "pre", "9");
  insert_rule("Pre-case", "Pre", "0");
  insert_rule("default-1", "default", "1");
  insert_rule("pre-0", "pre", "0");
  insert_rule("empty-stage", "", "-9");
  const std::vector<std::string> ids = listed_ids();
  ASSERT_EQ(ids.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 5),
            (std::vector<std::string>{"pre-0", "pre-9", "default-1", "default-2", "post-1"}));
  EXPECT_EQ(std::vector<std::string>(ids.begin() + 5, ids.end()),
            (std::vector<std::string>{"empty-stage", "other", "Pre-case"}))
      << "any other stage ranks last, case included, by sort order within";
}

TEST_F(CategoryRulesTest, EnabledIsTrueForEveryNonZeroValue) {
  struct Case {
    const char* name;
    const char* stored;
    bool enabled;
  };
  const Case cases[] = {{"zero", "0", false}, {"one", "1", true}, {"five", "5", true}, {"minus one", "-1", true}};
  for (const Case& c : cases) {
    // only_rule needs a single row, so the previous case's rule has to go first.
    store_exec("DELETE FROM category_rules");
    insert_rule("r", "default", "0", c.stored);
    const CategoryRule rule = only_rule();
    EXPECT_EQ(rule.id, "r") << c.name;
    EXPECT_EQ(rule.enabled, c.enabled) << c.name;
  }
}

TEST_F(CategoryRulesTest, UnreadableRowsAreLeftOutWithoutALogLine) {
  struct Case {
    const char* name;
    const char* update;  // SET clause that spoils the row
  };
  // 4294967296 is 2^32, whose low 32 bits are all zero: a read that merely cut it down would list
  // the rule as disabled instead of leaving it out. -2147483649 is one below the 32-bit minimum.
  const Case cases[] = {
      {"enabled as text", "enabled = 'yes'"},
      {"enabled beyond 32 bits", "enabled = 4294967296"},
      {"sort order beyond 32 bits", "sort_order = -2147483649"},
      {"sort order as a real number", "sort_order = 1.5"},
      {"match count as text", "match_count = 'many'"},
      {"created_at as a blob", "created_at = x'00'"},
      {"conditions as a blob", "conditions_json = x'5b5d'"},
      {"source as a blob", "source = x'41'"},
  };
  for (const Case& c : cases) {
    store_exec("DELETE FROM category_rules");
    insert_rule("good", "default", "1");
    // With sort order 0 the bad row ranks ahead of the good one unless the case changes that
    // column, so the listing has to carry on past it.
    insert_rule("bad", "default", "0");
    store_exec(std::string("UPDATE category_rules SET ") + c.update + " WHERE id = 'bad'");
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{"good"})) << c.name;
  }
  // The last case's rows are still in the table. Stage "pre" puts this rule ahead of "good"
  // despite the largest possible sort order.
  insert_rule("edge", "pre", "2147483647", "-2147483648");
  EXPECT_EQ(listed_ids().front(), "edge") << "the 32-bit limits themselves are readable";
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(CategoryRulesTest, CreatedRuleTakesTheTableDefaults) {
  auto id = create_rule("{not json", R"([{"field":"category","value":"Food"}])", "post", "auto_learned");
  ASSERT_TRUE(id.ok()) << id.error();
  // The pattern is a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
  // b.
  EXPECT_TRUE(
      std::regex_match(*id, std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")))
      << *id;
  const CategoryRule rule = only_rule();
  EXPECT_EQ(rule.id, *id);
  EXPECT_EQ(rule.stage, "post");
  EXPECT_EQ(rule.conditions_json, "{not json") << "stored and read unchanged";
  EXPECT_EQ(rule.actions_json, R"([{"field":"category","value":"Food"}])");
  EXPECT_EQ(rule.source, "auto_learned");
  EXPECT_TRUE(rule.enabled);
  EXPECT_EQ(rule.sort_order, 0);
  EXPECT_EQ(rule.match_count, 0);
  EXPECT_EQ(rule.created_at, rule.updated_at);
  // datetime() rewrites a time as "YYYY-MM-DD HH:MM:SS", so equality holds only if the stored text
  // already has that form.
  EXPECT_EQ(store_text("SELECT created_at = datetime(created_at) FROM category_rules"), "1") << rule.created_at;

  auto second = create_rule("[]", "[]", "default", "manual");
  ASSERT_TRUE(second.ok());
  EXPECT_NE(*second, *id);
}

TEST_F(CategoryRulesTest, UpdateReplacesTheRuleAndKeepsItsHistory) {
  auto id = create_rule("[1]", "[2]", "default", "manual");
  ASSERT_TRUE(id.ok());
  // Values other than the defaults make it visible if an update resets the sort order, the count
  // or the creation time.
  store_exec(std::string("UPDATE category_rules SET sort_order = 4, match_count = 9, created_at = '") + kOldTime +
             "', updated_at = '" + kOldTime + "'");
  const Status updated = update_rule(*id, "[3]", "[4]", "pre", false);
  ASSERT_TRUE(updated.ok()) << updated.error();
  CategoryRule rule = only_rule();
  EXPECT_EQ(rule.conditions_json, "[3]");
  EXPECT_EQ(rule.actions_json, "[4]");
  EXPECT_EQ(rule.stage, "pre");
  EXPECT_FALSE(rule.enabled);
  EXPECT_EQ(rule.source, "manual");
  EXPECT_EQ(rule.sort_order, 4);
  EXPECT_EQ(rule.match_count, 9);
  EXPECT_EQ(rule.created_at, kOldTime);
  EXPECT_NE(rule.updated_at, kOldTime);

  ASSERT_TRUE(update_rule(*id, "[3]", "[4]", "pre", true).ok()) << "the same texts again still find the rule";
  rule = only_rule();
  EXPECT_EQ(rule.id, *id);
  EXPECT_TRUE(rule.enabled);

  // An unknown id is an error for update_rule, whereas delete_rule and increment_match_count
  // accept one quietly.
  const Status missing = update_rule("nope", "[]", "[]", "pre", true);
  EXPECT_EQ(missing.ok() ? "" : missing.error(), "Rule not found: nope");
}

TEST_F(CategoryRulesTest, MatchCountGrowsByOneAndLeavesUpdatedAt) {
  auto id = create_rule("[]", "[]", "default", "manual");
  ASSERT_TRUE(id.ok());
  store_exec(std::string("UPDATE category_rules SET updated_at = '") + kOldTime + "'");
  increment_match_count(*id);
  increment_match_count(*id);
  increment_match_count("nope");
  EXPECT_EQ(only_rule().match_count, 2);
  EXPECT_EQ(only_rule().updated_at, kOldTime);

  // The trigger aborts any update of a rule row, so this third count on a real rule fails inside
  // the database and the total stays at 2.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON category_rules BEGIN SELECT RAISE(ABORT, 'boom'); END");
  increment_match_count(*id);
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(only_rule().match_count, 2);
  EXPECT_TRUE(log_.messages().empty()) << "a failed count is dropped without a trace";
}

TEST_F(CategoryRulesTest, DeleteRemovesOneRule) {
  auto first = create_rule("[]", "[]", "default", "manual");
  auto second = create_rule("[]", "[]", "default", "manual");
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_TRUE(delete_rule(*first).ok());
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{*second}));
  EXPECT_TRUE(delete_rule("nope").ok());
  // Counts the table's rows directly, since list_rules would hide an unreadable leftover.
  EXPECT_EQ(store_count("category_rules"), 1);
}

TEST_F(CategoryRulesTest, FailuresCarryTheirOperationsText) {
  // The rule must exist before the triggers do: the insert would be refused, and the update and
  // delete triggers fire only for a row that matches.
  auto id = create_rule("[]", "[]", "default", "manual");
  ASSERT_TRUE(id.ok());
  store_exec(
      "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON category_rules BEGIN SELECT RAISE(ABORT, 'boom'); END;"
      "CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON category_rules BEGIN SELECT RAISE(ABORT, 'boom'); END;"
      "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON category_rules BEGIN SELECT RAISE(ABORT, 'boom'); END;");
  const auto created = create_rule("[]", "[]", "default", "manual");
  const Status updated = update_rule(*id, "[]", "[]", "pre", false);
  const Status deleted = delete_rule(*id);
  // All three results are held until the triggers are gone, so the checks below run on a working
  // table.
  store_exec("DROP TRIGGER temp.refuse_insert; DROP TRIGGER temp.refuse_update; DROP TRIGGER temp.refuse_delete;");
  EXPECT_EQ(created.ok() ? "" : created.error(), "Failed to create rule: boom");
  EXPECT_EQ(updated.ok() ? "" : updated.error(), "Failed to update rule: boom");
  EXPECT_EQ(deleted.ok() ? "" : deleted.error(), "Failed to delete rule: boom");
  EXPECT_EQ(only_rule().stage, "default");

  store_exec("ALTER TABLE category_rules RENAME TO category_rules_away");
  const auto listed = list_rules();
  // The name is restored before the ASSERT, which would leave the test at once on failure.
  store_exec("ALTER TABLE category_rules_away RENAME TO category_rules");
  ASSERT_FALSE(listed.ok());
  EXPECT_NE(listed.error().find("no such table"), std::string::npos) << listed.error();
}

}  // namespace
}  // namespace wexo::teller::cache
