// The rules engine: reading condition and action lists, evaluating
// conditions, matching transactions (first enabled rule in list order wins
// and is counted), the batch form, and the page's rule test.
#include "teller/rules/matching.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/category_rules.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/rules/conditions.h"
#include "teller/rules/rule_form.h"

namespace wexo::teller::rules {
namespace {

using testing::make_tx;
using testing::store_exec;
using testing::store_text;

TEST(RuleConditions, ParsedLeniently) {
  const auto conditions = parse_conditions(
      R"([{"field":"amount","op":"gt","value":100},{"field":"amount","op":"lt","value":12.5},)"
      R"({"field":"description","op":"is"},{"field":1,"op":"is","value":"x"},{"field":"a"},)"
      R"({"field":"counterparty","op":"is","value":true},"text"])");
  // Four of the seven elements survive. A missing value or one that is a boolean becomes "", but
  // the element goes when its field is not text, when it has no operator, or when it is not an
  // object.
  ASSERT_EQ(conditions.size(), 4u);
  EXPECT_EQ(conditions[0].value, "100");
  EXPECT_EQ(conditions[1].value, "12.5");
  EXPECT_EQ(conditions[2].value, "");
  EXPECT_EQ(conditions[3].value, "");
  EXPECT_TRUE(parse_conditions("not json").empty());
  // A single condition outside a list is not accepted as a list of one.
  EXPECT_TRUE(parse_conditions(R"({"field":"amount","op":"gt","value":"1"})").empty());

  const auto actions =
      parse_actions(R"([{"field":"category","value":"Food"},{"value":"x"},{"field":"subcategory"},{"field":"x","value":7}])");
  // Only the action without a field is dropped. The one without a value stays with "", and the
  // number 7 is kept as text.
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[1].value, "");
  EXPECT_EQ(actions[2].value, "7");
}

TEST(RuleConditions, BuildResultLaterActionWins) {
  // Actions are applied in order, so B overwrites A. "note" sets neither the category nor the
  // subcategory and does no harm to the others.
  const RuleMatch result = build_result(parse_actions(
      R"([{"field":"category","value":"A"},{"field":"category","value":"B"},{"field":"subcategory","value":"S"},)"
      R"({"field":"note","value":"N"}])"));
  EXPECT_EQ(result.category, "B");
  EXPECT_EQ(result.subcategory, "S");
}

TEST(RuleConditions, EvaluatedByFieldAndOperator) {
  // Descriptions and counterparties ignore case, but account ids, field names and operator names
  // do not. An unknown field or operator, or an operator that does not suit the field, makes the
  // condition false rather than an error.
  struct Case {
    const char* field;
    const char* op;
    const char* value;
    bool holds;
  };
  // Description "Coffee At MOKA", counterparty "Moka Bar", account "Acc-1",
  // amount 12.345.
  const std::vector<Case> cases = {
      {"description", "contains", "MOKA", true},
      {"description", "contains", "moka bar", false},
      {"description", "is", "coffee at moka", true},
      {"description", "is_not", "coffee at moka", false},
      {"description", "does_not_contain", "tea", true},
      {"description", "contains", "", true},
      {"description", "does_not_contain", "", false},
      {"counterparty", "is", "MOKA BAR", true},
      {"counterparty", "contains", "bar", true},
      {"account_id", "is", "Acc-1", true},
      {"account_id", "is", "acc-1", false},
      {"account_id", "is_not", "acc-1", true},
      {"amount", "is", "12.35", true},
      {"amount", "is_not", "12.35", false},
      {"amount", "gt", "12", true},
      {"amount", "gt", "12.345", false},
      {"amount", "gte", "12.345", true},
      {"amount", "lt", "13", true},
      {"amount", "lte", "12.345", true},
      {"amount", "lt", "$20", false},     // no number: 0
      {"amount", "gt", " 20", true},      // a blank makes it no number: 0
      {"amount", "gt", "1,000", true},    // a separator makes it no number: 0
      {"amount", "contains", "12", false},
      {"description", "gt", "a", false},
      {"Description", "contains", "moka", false},
      {"description", "Contains", "moka", false},
      {"merchant", "contains", "moka", false},
  };
  // The amount has a third decimal to separate the operators. "is" accepts 12.35 for 12.345 and
  // "is_not" is its exact opposite, while "gt" 12.345 is false and "gte" 12.345 is true. A value
  // that is no number counts as 0: 12.345 is not below 0, so "lt" "$20" fails, but it is above 0,
  // so "gt" "1,000" holds.
  const RuleSubject subject{"Coffee At MOKA", "Moka Bar", "Acc-1", 12.345};
  for (const Case& c : cases) {
    EXPECT_EQ(eval_condition({c.field, c.op, c.value}, subject), c.holds) << c.field << " " << c.op << " " << c.value;
  }
}

class RuleMatchingTest : public testing::StoreTest {};

// Inserts a rule row; texts are SQL-quoted here, so none may hold a quote.
void insert_matching_rule(const std::string& id, const std::string& stage, const std::string& conditions,
                 const std::string& actions, const std::string& enabled = "1") {
  // enabled is inserted without quotes and so arrives as a number. The match counter is not set
  // here; the tests rely on it starting at 0.
  store_exec("INSERT INTO category_rules (id, stage, conditions_json, actions_json, enabled, source) VALUES ('" + id +
             "', '" + stage + "', '" + conditions + "', '" + actions + "', " + enabled + ", 'manual')");
}

std::string count_of(const std::string& id) {
  // Read from the table as text, hence the comparisons with "1" and "0" in quotes. This sees
  // counts that were written to the store, not ones merely held in memory.
  return store_text("SELECT match_count FROM category_rules WHERE id = '" + id + "'");
}

constexpr const char* kCoffee = R"([{"field":"description","op":"contains","value":"coffee"}])";
constexpr const char* kFood = R"([{"field":"category","value":"Food"}])";
constexpr const char* kDrinks = R"([{"field":"category","value":"Food"},{"field":"subcategory","value":"Drinks"}])";

TEST_F(RuleMatchingTest, NoRulesMatchNothing) {
  EXPECT_FALSE(match_transaction("coffee", "", "1", "").has_value());
  EXPECT_TRUE(apply_rules_batch({{"t1", "coffee", "", "1", ""}}).empty());
}

TEST_F(RuleMatchingTest, FirstEnabledRuleInStageOrderWinsAndIsCounted) {
  // The rules are inserted against their stage order, so a matcher that followed insertion order
  // would answer "Later".
  insert_matching_rule("later", "later", kCoffee, R"([{"field":"category","value":"Later"}])");
  insert_matching_rule("post", "post", kCoffee, R"([{"field":"category","value":"Post"}])");
  // Its condition holds, but it yields neither a category nor a subcategory. Such a rule is passed
  // over without being counted, and the search goes on.
  insert_matching_rule("no-actions", "default", kCoffee, R"([{"field":"category","value":""},{"field":"note","value":"x"}])");
  // An empty condition list matches nothing, not everything. The unparsable text below is read as
  // an empty list and ends the same way.
  insert_matching_rule("empty", "default", "[]", kFood);
  insert_matching_rule("broken", "default", "not json", kFood);
  insert_matching_rule("disabled", "pre", kCoffee, kFood, "0");
  // It comes last within its stage, so the three unusable rules stand in the same stage without
  // blocking it.
  insert_matching_rule("default", "default", kCoffee, kDrinks);

  auto match = match_transaction("Morning COFFEE", "", "-3.50", "");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->category, "Food");
  EXPECT_EQ(match->subcategory, "Drinks");
  EXPECT_EQ(count_of("default"), "1");
  for (const char* id : {"later", "post", "no-actions", "empty", "broken", "disabled"}) EXPECT_EQ(count_of(id), "0");

  // Removing the winner each time exposes the next stage: post, and after it the stage named
  // "later".
  store_exec("DELETE FROM category_rules WHERE id = 'default'");
  match = match_transaction("coffee", "", "1", "");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->category, "Post");
  store_exec("DELETE FROM category_rules WHERE id = 'post'");
  EXPECT_EQ(match_transaction("coffee", "", "1", "")->category, "Later");
}

// Rules whose texts nest 100,000 levels (stored before such texts were
// refused) are neither applied nor shown, and crash neither the listing nor
// the matching that runs at every start; new ones are refused.
TEST_F(RuleMatchingTest, DeeplyNestedRuleTextsAreRefusedAndStoredOnesAreHarmless) {
  // The first text is balanced and valid JSON, 100,000 levels deep. The second never closes its
  // braces, so its depth has to be noticed without a successful parse.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string deep_actions = "[" + std::string(100'000, '{') + "]";  // not even JSON
  // Inserted by SQL because create_rule refuses such texts, as the second half of the test shows.
  insert_matching_rule("deep-conditions", "default", deep, kFood);
  // This rule's condition does hold for "coffee". With unreadable actions it has no result to
  // give, so the plain rule must still get its turn.
  insert_matching_rule("deep-actions", "default", kCoffee, deep_actions);
  insert_matching_rule("coffee", "default", kCoffee, kDrinks);

  auto listed = cache::list_rules();
  ASSERT_TRUE(listed.ok()) << listed.error();
  const json form = rules_to_json(*listed);
  ASSERT_EQ(form.size(), 3u);
  std::map<std::string, json> by_id;
  // Looked up by id, so the test does not depend on how rules of one stage are ordered.
  for (const json& rule : form) by_id[rule["id"].get<std::string>()] = rule;
  EXPECT_EQ(by_id["deep-conditions"]["conditions"], json::array()) << "a text too deep lists as an empty list";
  EXPECT_EQ(by_id["deep-actions"]["actions"], json::array());
  EXPECT_EQ(by_id["coffee"]["actions"][1]["value"], "Drinks");

  const auto match = match_transaction("coffee", "", "1", "");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->subcategory, "Drinks") << "the deep rules match nothing";
  EXPECT_EQ(apply_rules_batch({{"t1", "coffee", "", "1", ""}}).size(), 1u);

  struct Case {
    const char* name;
    std::string conditions;
    std::string actions;
    std::string error;
  };
  const Case cases[] = {
      {"conditions", deep, kFood, "conditions_json is nested deeper than 256 levels"},
      {"actions", kCoffee, deep_actions, "actions_json is nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    // One text of each pair is valid, so the error must name the one that is too deep. For the
    // unclosed actions it speaks of depth and not of a syntax error, so the depth is checked
    // first.
    const auto created = cache::create_rule(c.conditions, c.actions, "default", "manual");
    ASSERT_FALSE(created.ok()) << c.name;
    EXPECT_EQ(created.error(), "Failed to create rule: " + c.error) << c.name;
    // The update is aimed at an existing rule, so a missing id cannot be the reason for the
    // refusal.
    const Status updated = cache::update_rule("coffee", c.conditions, c.actions, "default", true);
    ASSERT_FALSE(updated.ok()) << c.name;
    EXPECT_EQ(updated.error(), "Failed to update rule: " + c.error) << c.name;
  }
  // Still the three rows inserted above: no refused rule was stored, and the next check shows that
  // no refused update changed "coffee".
  EXPECT_EQ(store_text("SELECT COUNT(*) FROM category_rules"), "3");
  EXPECT_EQ(store_text("SELECT actions_json FROM category_rules WHERE id = 'coffee'"), kDrinks);
}

TEST_F(RuleMatchingTest, NumberValueIsReadAsThatNumber) {
  insert_matching_rule("big", "default", R"([{"field":"amount","op":"gt","value":100}])", kFood);
  // The stored number 100 is kept as text but compared as a number. Compared as text, "50" would
  // come after "100" and match.
  EXPECT_FALSE(match_transaction("x", "", "50", "").has_value());
  EXPECT_TRUE(match_transaction("x", "", "150.25", "").has_value());
  // An amount that cannot be read does not exceed 100 and raises no error.
  EXPECT_FALSE(match_transaction("x", "", "not a number", "").has_value());
}

TEST_F(RuleMatchingTest, BatchCountsEachMatchAndKeepsTheLastOfARepeatedId) {
  insert_matching_rule("coffee", "default", kCoffee, kFood);
  insert_matching_rule("rent", "default", R"([{"field":"counterparty","op":"is","value":"landlord"}])",
              R"([{"field":"subcategory","value":"Rent"}])");
  // t1 appears twice and matches a different rule each time: "coffee" first, then "rent" through
  // its counterparty, whatever the letter case.
  const auto matched = apply_rules_batch({{"t1", "coffee", "", "1", ""},
                                          {"t2", "tea", "Landlord", "-900", ""},
                                          {"t3", "tea", "", "1", ""},
                                          {"t1", "rent", "LANDLORD", "1", ""}});
  ASSERT_EQ(matched.size(), 2u);
  EXPECT_EQ(matched.at("t1").subcategory, "Rent");
  // The later result replaces the earlier one as a whole. "rent" sets no category, and "Food" from
  // the first match is not carried over.
  EXPECT_EQ(matched.at("t1").category, "");
  EXPECT_EQ(matched.at("t2").subcategory, "Rent");
  EXPECT_FALSE(matched.contains("t3"));
  // Each match counts, even one whose result was replaced. "coffee" matched the first t1, and
  // "rent" matched t2 and the second t1.
  EXPECT_EQ(count_of("coffee"), "1");
  EXPECT_EQ(count_of("rent"), "2");
}

// Stores transactions t0..t(n-1) with dates that make t(n-1) the newest.
void store_transactions(int n, const std::string& description) {
  std::vector<CachedTransaction> txs;
  for (int i = 0; i < n; ++i) {
    // Day i + 1 is padded to two digits so that dates sort as text: i = 8 gives "09" and i = 9
    // gives "10". All dates fall in January, so n may be at most 31.
    CachedTransaction tx = make_tx("t" + std::to_string(i), "acc", "-4.00", "2026-01-" + std::string(i < 9 ? "0" : "") +
                                                                                std::to_string(i + 1));
    tx.description = description;
    txs.push_back(tx);
  }
  cache::upsert_transactions(txs);
}

TEST_F(RuleMatchingTest, TestListsTheNamedRuleOnlyAndCountsNothing) {
  // "Coffee shop" satisfies this rule as well as the named one, so the test would notice if the
  // ordinary search through all rules were used.
  insert_matching_rule("first", "pre", R"([{"field":"description","op":"contains","value":"shop"}])", kFood);
  insert_matching_rule("named", "default", kCoffee, kDrinks);
  // 25 rows exceed the 20 that a rule test lists, so the limit takes effect.
  store_transactions(25, "Coffee shop");
  // It is the newest row but has no "coffee" in its description, so it must be passed over without
  // using one of the 20 places.
  cache::upsert_transactions({make_tx("other", "acc", "-1.00", "2026-02-01")});  // "Purchase other"
  cache::save_tx_intelligence({{"t24", "", "", "Dining", ""}});

  auto tested = test_rule("named");
  ASSERT_TRUE(tested.ok()) << tested.error();
  EXPECT_EQ(tested->at("rule_id"), "named");
  // The count is that of the listed matches, 20, not of all 25 that satisfy the rule.
  EXPECT_EQ(tested->at("match_count"), 20);
  const json& matches = tested->at("matches");
  ASSERT_EQ(matches.size(), 20u);
  EXPECT_EQ(matches[0].dump(),
            R"({"amount":"-4.00","counterparty":"Shop","current_category":"Dining","date":"2026-01-25",)"
            R"("description":"Coffee shop","id":"t24"})");
  // t23 has no intelligence row, and its category shows as empty rather than missing.
  EXPECT_EQ(matches[1]["current_category"], "");
  // Newest first, the list runs from t24 down to t5, which makes 20 rows; t4 to t0 are cut off.
  EXPECT_EQ(matches[19]["id"], "t5");
  // Testing a rule must not change its counter, unlike the matching calls above.
  EXPECT_EQ(count_of("named"), "0");
  EXPECT_EQ(count_of("first"), "0");

  // Only the named rule answers: "first" matches every stored transaction.
  tested = test_rule("first");
  ASSERT_TRUE(tested.ok());
  EXPECT_EQ(tested->at("match_count"), 20);
  // With "purchase" only the row "other" is left, as the 25 others are described as "Coffee shop".
  store_exec("UPDATE category_rules SET conditions_json = '" +
             std::string(R"([{"field":"description","op":"contains","value":"purchase"}])") + "' WHERE id = 'first'");
  tested = test_rule("first");
  ASSERT_TRUE(tested.ok());
  EXPECT_EQ(tested->at("matches").dump(),
            R"([{"amount":"-1.00","counterparty":"Shop","current_category":"","date":"2026-02-01",)"
            R"("description":"Purchase other","id":"other"}])");

  // A disabled rule is still found but matches nothing, while an unknown id, as below, is an
  // error.
  store_exec("UPDATE category_rules SET enabled = 0 WHERE id = 'first'");
  tested = test_rule("first");
  ASSERT_TRUE(tested.ok());
  EXPECT_EQ(tested->at("match_count"), 0);

  tested = test_rule("missing");
  ASSERT_FALSE(tested.ok());
  EXPECT_EQ(tested.error(), "Rule not found: missing");
}

TEST_F(RuleMatchingTest, TestListsTheNewestMatchesInTheLoadersOrder) {
  insert_matching_rule("all", "default", R"([{"field":"description","op":"contains","value":"purchase"}])", kFood);
  // Thirty rows on three dates, stored with the dates interleaved, so that
  // rows of one date lie apart in the table.
  std::vector<CachedTransaction> txs;
  for (int i = 0; i < 30; ++i) {
    // i % 3 spreads the rows over three days, ten each: row0, row3 and so on fall on the first,
    // row2, row5 and so on on the third.
    txs.push_back(make_tx("row" + std::to_string(i), "acc", "-1.00", "2026-03-0" + std::to_string(1 + i % 3)));
  }
  cache::upsert_transactions(txs);
  // The loader's own order serves as the reference, so the test also covers how rows of the same
  // date are arranged without spelling that out.
  auto loaded = cache::get_all_cached_transactions();
  ASSERT_TRUE(loaded.ok()) << loaded.error();

  auto tested = test_rule("all");
  ASSERT_TRUE(tested.ok()) << tested.error();
  const json& matches = tested->at("matches");
  ASSERT_EQ(matches.size(), 20u);
  for (std::size_t i = 0; i < matches.size(); ++i) EXPECT_EQ(matches[i]["id"], (*loaded)[i].id) << i;
  // The ten rows of the third fill places 0 to 9 and those of the second places 10 to 19. The
  // limit of 20 leaves out the whole first day.
  EXPECT_EQ(matches[9]["date"], "2026-03-03");
  EXPECT_EQ(matches[10]["date"], "2026-03-02");
}

}  // namespace
}  // namespace wexo::teller::rules
