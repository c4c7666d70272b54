// The financial plan through the running program over a stored ledger, with
// a fake OpenAI-compatible provider on 127.0.0.1: without model settings the
// rule-based plan comes back and nothing is cached or asked; with them the
// model's fenced plan is used, and the second identical request is answered
// from the cache without a prompt.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/calendar.h"
#include "support/shell_process.h"
#include "teller/cache/accounts.h"
#include "teller/cache/transactions.h"
#include "teller/fake_llm_provider.h"
#include "teller/store_fixture.h"

namespace wexo::testing {
namespace {

// Follows one running program through four requests: a refused one, then the same valid arguments
// three times. The provider's settings are removed before the program starts and restored while it
// runs. The list of prompts and the row count of the plan table tell which route gave each answer.
// The order matters, because later checks compare with earlier replies and rely on both counts
// being zero before the model is used.
class PlanProcessTest : public StoreTest {};

const json kArgs = {{"risk_tolerance", "aggressive"},
                    {"goals_json", R"([{"name":"Trip","target":3000,"saved":500}])"},
                    {"additional_context", "Two kids."},
                    {"retirement_json", R"({"current_age":35,"target_age":60,"savings":10000})"}};

TEST_F(PlanProcessTest, RuleBasedWithoutAModelThenTheModelsPlanFromTheCache) {
  FakeLlmProvider provider(kOpenAi);
  provider.remove_settings();

  teller::cache::upsert_cached_accounts({{{"id", "chk"}, {"name", "Checking"}, {"type", "depository"},
                                          {"balance_available", "2500.00"}},
                                         {{"id", "card"}, {"name", "Card"}, {"type", "credit"},
                                          {"balance_available", "-800.00"}}});
  const std::string today = local_date_today();
  std::vector<teller::CachedTransaction> ledger;
  // Three equal paychecks lie 14 days apart, next to one small purchase. The dates count back from
  // today, so the ledger stays equally recent whenever the test runs.
  for (const auto& [id, days_ago, amount] : std::vector<std::tuple<const char*, int, const char*>>{
           {"p1", 40, "2400.00"}, {"p2", 26, "2400.00"}, {"p3", 12, "2400.00"}, {"g1", 3, "-75.00"}}) {
    teller::CachedTransaction tx = make_tx(id, "chk", amount, *add_days(today, -days_ago));
    tx.description = id[0] == 'p' ? "QQZX PAYROLL" : "QQZX FLORP MARKET";
    tx.counterparty = "";
    tx.tx_type = id[0] == 'p' ? "deposit" : "card_payment";
    ledger.push_back(tx);
  }
  ASSERT_TRUE(teller::cache::upsert_transactions(ledger).empty());

  RunningShell shell = start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);

  // Changing a copy keeps the shared arguments intact, which the later requests must send
  // unaltered to match the cached plan.
  json bad_args = kArgs;
  bad_args["goals_json"] = "[{";
  const json refused = invoke_shell(shell, "financial_plan_generate", bad_args);
  EXPECT_EQ(refused["status"], 400);
  EXPECT_EQ(refused["body"], "Invalid goals_json: not valid JSON");

  const json rule_based = invoke_shell(shell, "financial_plan_generate", kArgs);
  ASSERT_EQ(rule_based["status"], 200) << rule_based.dump();
  const json& plan = rule_based["body"];
  EXPECT_EQ(plan.size(), 9u);
  EXPECT_EQ(plan["debt_strategy"]["approach"], "Avalanche") << "the card's 800 is owed";
  EXPECT_EQ(plan["investment_allocation"][2]["percent"], 55.0) << "the aggressive mix";
  EXPECT_EQ(plan["goal_funding"][0]["goal"], "Trip");
  // The first 44 characters are enough to recognise the sentence; the rest is left open.
  EXPECT_EQ(plan["retirement_projection"]["details"].get<std::string>().substr(0, 44),
            "At current contribution pace, projected reti");
  EXPECT_TRUE(plan["summary"].get<std::string>().starts_with("Monthly income is about $")) << plan["summary"];
  // Checked before the settings return, so that the single prompt and single row found later must
  // come from the model's request.
  EXPECT_TRUE(provider.prompts().empty());
  EXPECT_EQ(store_count("cached_financial_plan"), 0);

  // The program is not restarted, so it has to notice the settings between two requests.
  provider.restore_settings();
  // The reply uses the strict schema inside a code fence, so it passes through cutting, adaptation
  // and merging: "action" comes out as "title", and a score of 6 is labelled "Fair". It has no
  // goals, so those rows stay rule-based.
  provider.answer(R"(```json
{"summary": "Spend less on markets.", "monthly_savings_target": {"total": 900},
 "action_items": [{"priority": 1, "action": "Cap groceries", "impact": "Frees $50."}],
 "risk_assessment": {"score": 6, "profile": "aggressive"}}
```)");
  const json from_model = invoke_shell(shell, "financial_plan_generate", kArgs);
  ASSERT_EQ(from_model["status"], 200) << from_model.dump();
  EXPECT_EQ(from_model["body"]["summary"], "Spend less on markets.");
  EXPECT_EQ(from_model["body"]["action_items"][0]["title"], "Cap groceries");
  EXPECT_EQ(from_model["body"]["risk_assessment"]["label"], "Fair");
  EXPECT_EQ(from_model["body"]["goal_funding"], plan["goal_funding"]) << "the rule-based rows where the model had none";
  ASSERT_EQ(provider.prompts().size(), 1u);
  EXPECT_NE(provider.prompts()[0].find("\"risk_tolerance\":\"aggressive\""), std::string::npos);
  EXPECT_EQ(store_count("cached_financial_plan"), 1);

  const json again = invoke_shell(shell, "financial_plan_generate", kArgs);
  ASSERT_EQ(again["status"], 200) << again.dump();
  // Equal text shows that the cache holds the finished plan, with the rule-based sections already
  // merged in.
  EXPECT_EQ(again["body"].dump(), from_model["body"].dump());
  EXPECT_EQ(provider.prompts().size(), 1u) << "the second identical request is a cache hit";
  EXPECT_EQ(stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo::testing
