// The merge of the model's plan over the rule-based plan: which sections of
// the model's plan are usable, and the repair of a base that lacks sections.
#include "teller/plan/plan_shape.h"

#include <gtest/gtest.h>

#include "teller/plan/fallback_plan.h"

namespace wexo::teller::plan {
namespace {

// Merges small model plans over a full rule-based plan and checks the result section by section.
// This helper builds that base afresh at each call, so no test can alter another's, and comparing
// two calls relies on the builder giving equal plans for equal arguments. The later tests leave
// the full base and pass odd or incomplete ones, to show what is filled in and what is kept.
json base_plan() {
  return build_financial_plan_fallback("moderate", R"([{"name":"Car","target":1000}])", "{}",
                                       {.income = 5000, .recurring = 2000, .variable = 1500, .cash = 3000, .debt = 4000});
}

TEST(NormalizePlanForUi, ModelPlanEqualToTheBaseGivesTheBase) {
  EXPECT_EQ(normalize_plan_for_ui(base_plan(), base_plan()), base_plan());
}

// A section counts as usable by its kind and its keys, not by the quality of its values. A list
// only has to be non-empty, so [1] passes for the action items. A null "total" or "score" still
// counts because the key is there, whereas a debt strategy with only its approach lacks a payment
// key and loses to the base.
TEST(NormalizePlanForUi, EachSectionReplacesTheBaseOnlyWhenUsable) {
  const json allocation = json::array({{{"vehicle", "VTI"}}});
  struct Case {
    const char* name;
    const char* key;
    json section;
    bool used;
  } cases[] = {
      {"summary", "summary", "Model summary.", true},
      {"a blank summary", "summary", " \t ", false},
      {"a summary that is no text", "summary", 5, false},
      {"allocation", "investment_allocation", allocation, true},
      {"an empty allocation", "investment_allocation", json::array(), false},
      {"action items", "action_items", json::array({1}), true},
      {"an empty goal list", "goal_funding", json::array(), false},
      {"goal rows", "goal_funding", json::array({{{"goal", "Boat"}}}), true},
      {"a savings target with its total", "monthly_savings_target", {{"total", nullptr}}, true},
      {"a savings target without total", "monthly_savings_target", {{"rationale", "x"}}, false},
      {"a debt strategy with only its approach", "debt_strategy", {{"approach", "Snowball"}}, false},
      {"a strict debt strategy", "debt_strategy", {{"monthly_payment_recommended", 100}}, true},
      {"a page debt strategy", "debt_strategy", {{"monthly_payment", 100}}, true},
      {"a strict savings plan", "savings_plan", {{"recommended_monthly_savings", 1}}, true},
      {"a savings plan of other keys", "savings_plan", {{"emergency_fund_target", 1}}, false},
      {"a strict projection", "retirement_projection", {{"projected_balance_at_retirement", 1}}, true},
      {"a projection without a balance", "retirement_projection", {{"readiness_score", 1}}, false},
      {"a risk assessment with a null score", "risk_assessment", {{"score", nullptr}}, true},
      {"an empty risk assessment", "risk_assessment", json::object(), false},
  };
  for (const Case& c : cases) {
    const json plan = normalize_plan_for_ui(json{{c.key, c.section}}, base_plan());
    EXPECT_EQ(plan[c.key], c.used ? c.section : base_plan()[c.key]) << c.name;
    // With the tested key erased from both sides, the comparison catches a section that disturbs
    // another one or adds a key.
    json rest = plan;
    rest.erase(c.key);
    json base_rest = base_plan();
    base_rest.erase(c.key);
    EXPECT_EQ(rest, base_rest) << c.name << ": the other sections stay the base's";
  }
}

TEST(NormalizePlanForUi, KeysOutsideTheSectionsAreDropped) {
  const json plan = normalize_plan_for_ui({{"note", "hello"}, {"summary", "S."}}, base_plan());
  EXPECT_FALSE(plan.contains("note"));
  EXPECT_EQ(plan["summary"], "S.");
  EXPECT_EQ(plan.size(), 9u);
}

TEST(NormalizePlanForUi, APlanThatIsNoObjectGivesTheBase) {
  for (const json& model : {json::array({{{"summary", "x"}}}), json("text"), json(nullptr)}) {
    EXPECT_EQ(normalize_plan_for_ui(model, base_plan()), base_plan()) << model.dump();
  }
  // With a base that is no object, the model's plan comes back alone, without the empty goal list
  // that an object base gains in the next test.
  EXPECT_EQ(normalize_plan_for_ui({{"summary", "x"}}, json("not a plan")), json({{"summary", "x"}}));
}

TEST(NormalizePlanForUi, RepairsABaseThatLacksSections) {
  EXPECT_EQ(normalize_plan_for_ui(json::object(), json::object()).dump(), R"({"goal_funding":[],"summary":""})");
  // The base is held to less than the model: its numeric summary is kept, while a numeric summary
  // from the model was refused above.
  const json base = {{"summary", 7}, {"debt_strategy", {{"approach", "N/A"}}}, {"extra", true}};
  const json plan = normalize_plan_for_ui({{"debt_strategy", "wrong kind"}, {"goal_funding", {{"x", 1}}}}, base);
  EXPECT_EQ(plan["summary"], 7) << "the base's value of whatever type";
  EXPECT_EQ(plan["debt_strategy"], base["debt_strategy"]);
  EXPECT_EQ(plan["goal_funding"], json::array()) << "an object is no goal list";
  EXPECT_EQ(plan["extra"], true) << "the base's own keys stay";
}

}  // namespace
}  // namespace wexo::teller::plan
