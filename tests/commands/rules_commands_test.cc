// The category rule commands through the command table, as the page calls
// them: the answers, the defaults of the optional arguments, the error
// texts, and the rule test.
#include "commands/teller/rules.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_app.h"
#include "teller/cache/transactions.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Both constants are JSON written as text, because the commands take the two lists as strings and
// refuse real arrays.
constexpr const char* kCoffee = R"([{"field":"description","op":"contains","value":"coffee"}])";
constexpr const char* kFood = R"([{"field":"category","value":"Food"}])";

class RuleCommandsTest : public testing::StoreTest {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }

  // Gives an empty id when the command fails, since reading "id" from an error body would throw
  // and hide the failure reported above it.
  std::string create(json args) {
    auto answer = invoke_and_wait(app_, "category_rules_create", std::move(args));
    EXPECT_TRUE(answer.ok) << answer.body.dump();
    return answer.ok ? answer.body["id"].get<std::string>() : std::string();
  }

  // The name goes into the SELECT as it stands, so it may be an expression that joins several
  // columns with '||', as the update test does. The id is put between quotes without escaping and
  // must not contain one itself.
  std::string column(const std::string& name, const std::string& id) {
    return store_text("SELECT " + name + " FROM category_rules WHERE id = '" + id + "'");
  }

  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(RuleCommandsTest, CreateThenListInThePagesForm) {
  auto answer = invoke_and_wait(app_, "category_rules_list");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.body.dump(), R"({"rules":[]})");

  answer = invoke_and_wait(app_, "category_rules_create", {{"conditions_json", kCoffee}, {"actions_json", kFood}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  const std::string id = answer.body["id"];
  // The id is different at each run, so it is spliced into the expected text; the keys are in
  // alphabetical order.
  EXPECT_EQ(answer.body.dump(), R"({"id":")" + id + R"(","ok":true})");
  // Creating does not check that the lists are JSON. This rule is stored with two broken texts, to
  // see what the listing makes of them.
  const std::string broken = create({{"conditions_json", "not json"}, {"actions_json", "{"}, {"stage", "pre"}});

  answer = invoke_and_wait(app_, "category_rules_list");
  ASSERT_TRUE(answer.ok);
  const json& rules = answer.body["rules"];
  ASSERT_EQ(rules.size(), 2u);
  // The broken rule was created second but is listed first: its stage "pre" comes before
  // "default", the stage the other rule got by leaving it out.
  EXPECT_EQ(rules[0]["id"], broken);
  // Text that does not parse is listed as an empty array, so one bad rule does not fail the whole
  // list.
  EXPECT_EQ(rules[0]["conditions"], json::array());
  EXPECT_EQ(rules[0]["actions"], json::array());
  // A copy, so that the two timestamps, which change from run to run, can be removed before the
  // rest is compared as text.
  json listed = rules[1];
  EXPECT_FALSE(listed["created_at"].get<std::string>().empty());
  listed.erase("created_at");
  listed.erase("updated_at");
  EXPECT_EQ(listed.dump(), R"({"actions":[{"field":"category","value":"Food"}],)"
                           R"("conditions":[{"field":"description","op":"contains","value":"coffee"}],)"
                           R"("enabled":true,"id":")" + id + R"(","match_count":0,"sort_order":0,"source":"manual",)"
                           R"("stage":"default"})");
  // Unlike the stage, the actions have no default, so a call without them is refused.
  EXPECT_FALSE(invoke_and_wait(app_, "category_rules_create", {{"conditions_json", kCoffee}}).ok);
  EXPECT_FALSE(
      invoke_and_wait(app_, "category_rules_create", {{"conditions_json", json::array()}, {"actions_json", kFood}}).ok)
      << "the lists are texts";
}

TEST_F(RuleCommandsTest, UpdateWritesEverythingWithDefaults) {
  const std::string id = create({{"conditions_json", kCoffee}, {"actions_json", kFood}, {"stage", "post"}});
  // Sets values the commands would not have given: a source and a count that the update must keep,
  // and an old updated_at, so that a new one shows even if the test runs within one second. No
  // WHERE is needed, as there is only one rule.
  store_exec("UPDATE category_rules SET source = 'auto_learned', match_count = 4, updated_at = '2000-01-01 00:00:00'");

  auto answer = invoke_and_wait(app_, "category_rules_update",
                                {{"id", id}, {"conditions_json", "[]"}, {"actions_json", "[1]"}, {"stage", "pre"},
                                 {"enabled", false}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body.dump(), R"({"ok":true})");
  EXPECT_EQ(column("conditions_json || '|' || actions_json || '|' || stage || '|' || enabled", id), "[]|[1]|pre|0");
  // The update rewrites the rule's definition, not its origin or its statistics.
  EXPECT_EQ(column("source || '|' || match_count", id), "auto_learned|4");
  EXPECT_NE(column("updated_at", id), "2000-01-01 00:00:00");

  answer = invoke_and_wait(app_, "category_rules_update", {{"id", id}, {"conditions_json", kCoffee}, {"actions_json", kFood}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  // Left out, the stage and the enabled flag do not keep the "pre" and 0 of the update before:
  // they fall back to "default" and 1. A caller that wants to keep them has to send them each
  // time.
  EXPECT_EQ(column("stage || '|' || enabled", id), "default|1");

  answer = invoke_and_wait(app_, "category_rules_update",
                           {{"id", "nobody"}, {"conditions_json", "[]"}, {"actions_json", "[]"}});
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(answer.error(), "Rule not found: nobody");
  // The optional flag may be absent but not of another type: "yes" is refused and not taken for
  // true.
  EXPECT_FALSE(invoke_and_wait(app_, "category_rules_update",
                               {{"id", id}, {"conditions_json", "[]"}, {"actions_json", "[]"}, {"enabled", "yes"}})
                   .ok);
}

TEST_F(RuleCommandsTest, DeleteAnswersOkAlsoForAnUnknownId) {
  const std::string id = create({{"conditions_json", kCoffee}, {"actions_json", kFood}});
  // The first pass removes the rule and the second finds nothing to remove, yet both get the same
  // answer.
  for (const std::string& which : {id, std::string("nobody")}) {
    auto answer = invoke_and_wait(app_, "category_rules_delete", {{"id", which}});
    ASSERT_TRUE(answer.ok) << answer.body.dump();
    EXPECT_EQ(answer.body.dump(), R"({"ok":true})");
  }
  EXPECT_EQ(store_count("category_rules"), 0);
}

TEST_F(RuleCommandsTest, TestListsTheRulesOwnMatches) {
  // A number value is read as that number: only amounts above 100 match.
  const std::string big =
      create({{"conditions_json", R"([{"field":"amount","op":"gt","value":100}])"}, {"actions_json", kFood}});
  // A second rule that matches the small transaction and runs in an earlier stage. Neither it nor
  // its match may show up in the test of the other rule.
  const std::string coffee = create({{"conditions_json", kCoffee}, {"actions_json", kFood}, {"stage", "pre"}});
  auto small = testing::make_tx("small", "acc", "5.00", "2026-01-02");
  small.description = "Coffee";
  // Only "large" can match the amount rule, as 250.00 is above 100 and 5.00 is not. "small"
  // matches the coffee rule alone.
  teller::cache::upsert_transactions({small, testing::make_tx("large", "acc", "250.00", "2026-01-01")});

  auto answer = invoke_and_wait(app_, "category_rules_test", {{"id", big}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body.dump(),
            R"({"match_count":1,"matches":[{"amount":"250.00","counterparty":"Shop","current_category":"",)"
            R"("date":"2026-01-01","description":"Purchase large","id":"large"}],"rule_id":")" + big + R"("})");
  // The answer reported one match, but the stored counters stay at 0: testing a rule is not
  // applying it.
  EXPECT_EQ(column("match_count", big), "0");
  EXPECT_EQ(column("match_count", coffee), "0");

  answer = invoke_and_wait(app_, "category_rules_test", {{"id", "nobody"}});
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(answer.error(), "Rule not found: nobody");
}

}  // namespace
}  // namespace wexo
