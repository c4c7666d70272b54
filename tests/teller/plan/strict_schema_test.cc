// The adaptation of the model's strict-schema plan to the page's shape: the
// shape gate, the lenient readers, and each derived field.
#include "teller/plan/strict_schema.h"

#include <gtest/gtest.h>

#include <string>

namespace wexo::teller::plan {
namespace {

// The smallest reply that passes the gate, with `extra` merged in.
json strict(const json& extra = json::object()) {
  // The update replaces whole top-level sections and does not merge inside them, so an extra
  // "action_items" drops the default item and must bring its own "action" to pass the gate.
  json reply = {{"monthly_savings_target", json::object()}, {"action_items", json::array({{{"action", "Act"}}})}};
  reply.update(extra);
  return reply;
}

// A JSON number must be a non-negative integer; 2.0 and 1e3 give 0 although their values are
// whole. Text is trimmed and may start with a plus sign, but needs digits alone after that. The
// largest accepted value is 2^64 - 1, and one more gives 0 instead of wrapping round.
TEST(VU64, Readers) {
  struct Case {
    const char* text;  // a JSON value
    std::uint64_t expected;
  } cases[] = {
      {"7", 7},        {"0", 0},       {"2.0", 0},          {"1e3", 0},     {"-3", 0},
      {"\"3\"", 3},    {"\" +12 \"", 12}, {"\"+\"", 0},       {"\"-0\"", 0},  {"\"3.5\"", 0},
      {"\"\"", 0},     {"\"1 2\"", 0},  {"\"18446744073709551615\"", 18446744073709551615u},
      {"\"18446744073709551616\"", 0},   {"null", 0},         {"true", 0},    {"[1]", 0},
  };
  // Parsing from text lets the parser choose between integer and floating point, as it would for a
  // real reply.
  for (const Case& c : cases) EXPECT_EQ(v_u64(json::parse(c.text)), c.expected) << c.text;
}

// The first action item decides: in the second case "action" appears in the second item only, and
// the plan stays as it was.
TEST(AdaptStrictSchema, GateLeavesOtherShapesUnchanged) {
  const json cases[] = {
      json{{"monthly_savings_target", json::object()}, {"action_items", json::array()}, {"note", 1}},
      json{{"monthly_savings_target", json::object()},
           {"action_items", json::array({{{"title", "x"}}, {{"action", "y"}}})}},
      json{{"monthly_savings_target", 5}, {"action_items", json::array({{{"action", "y"}}})}},
      json{{"action_items", json::array({{{"action", "y"}}})}},
      json::array({1}),
      json("text"),
  };
  for (const json& c : cases) EXPECT_EQ(adapt_strict_schema_to_legacy(c), c) << c.dump();
  // The gate needs only the key "action", whatever its value.
  EXPECT_EQ(adapt_strict_schema_to_legacy(strict({{"action_items", json::array({{{"action", nullptr}}})}}))
                ["action_items"][0]["title"],
            "Take the next highest-impact action");
}

// Sections missing from the reply are still written, lists as empty arrays and amounts as 0.0, so
// a reader finds each key. The note is dropped.
TEST(AdaptStrictSchema, ConvertedPlanHasExactlyTheNineSections) {
  const json plan = adapt_strict_schema_to_legacy(strict({{"note_to_user", "hi"}}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : plan.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"action_items", "debt_strategy", "goal_funding", "investment_allocation",
                                            "monthly_savings_target", "retirement_projection", "risk_assessment",
                                            "savings_plan", "summary"}));
  EXPECT_EQ(plan["investment_allocation"], json::array());
  EXPECT_EQ(plan["goal_funding"], json::array());
  EXPECT_EQ(plan["monthly_savings_target"]["total"].dump(), "0.0");
}

// Text is trimmed and then has to be a number as a whole, so "1,200" gives 0. The results are
// compared as written JSON for two reasons: NaN never equals itself but is dumped as null, and 40
// has to come out as the floating-point 40.0.
TEST(AdaptStrictSchema, NumbersAreReadLeniently) {
  struct Case {
    json total;
    const char* written;
  } cases[] = {{" 1200.50 ", "1200.5"}, {"1,200", "0.0"}, {"NaN", "null"}, {40, "40.0"}, {true, "0.0"}, {nullptr, "0.0"}};
  for (const Case& c : cases) {
    const json plan = adapt_strict_schema_to_legacy(strict({{"monthly_savings_target", {{"total", c.total}}}}));
    EXPECT_EQ(plan["monthly_savings_target"]["total"].dump(), c.written) << c.total.dump();
  }
}

// Priority 1 means this week, 2 this month, 3 and 4 the next three months, and from 5 on the next
// six. A priority that cannot be read as a non-negative integer counts as 0, so 2.5 and -1 end up
// like 0: written as 1, with the first timeline.
TEST(AdaptStrictSchema, ActionItemPriorities) {
  struct Case {
    json priority;
    std::int64_t written;
    const char* timeline;
  } cases[] = {
      {0, 1, "This week"},      {1, 1, "This week"},     {2, 2, "This month"},   {3, 3, "Next 3 months"},
      {4, 4, "Next 3 months"},  {5, 5, "Next 6 months"}, {9, 9, "Next 6 months"}, {"3", 3, "Next 3 months"},
      {2.5, 1, "This week"},    {-1, 1, "This week"},    {nullptr, 1, "This week"},
  };
  for (const Case& c : cases) {
    const json plan = adapt_strict_schema_to_legacy(
        strict({{"action_items", json::array({{{"action", "Act"}, {"priority", c.priority}}})}}));
    EXPECT_EQ(plan["action_items"][0]["priority"], c.written) << c.priority.dump();
    EXPECT_EQ(plan["action_items"][0]["timeline"], c.timeline) << c.priority.dump();
  }
  // Beyond the signed range: the position is written, and the timeline is the first.
  const json huge = adapt_strict_schema_to_legacy(strict(
      {{"action_items", json::array({{{"action", "a"}}, {{"action", "b"}, {"priority", 18446744073709551615u}}})}}));
  // The second item is needed here, since for the first one its position and a plain 1 look the
  // same. The timeline does not follow the position, as 2 would give "This month".
  EXPECT_EQ(huge["action_items"][1]["priority"], 2);
  EXPECT_EQ(huge["action_items"][1]["timeline"], "This week");
  EXPECT_EQ(huge["action_items"][1]["details"], "Improves cash flow resilience.");
}

// The model's score is multiplied by ten and kept within 1 to 100: 7 gives 70, 15 would give 150
// and becomes 100, and 0 becomes 1. A fraction such as 8.5 is not rounded but read as 0, which
// also ends at 1.
TEST(AdaptStrictSchema, RiskScores) {
  struct Case {
    json score;
    std::int64_t page_score;
    const char* label;
  } cases[] = {{7, 70, "Good"},     {10, 100, "Excellent"}, {15, 100, "Excellent"}, {5, 50, "Fair"},
               {3, 30, "Needs Work"}, {2, 20, "Critical"},  {0, 1, "Critical"},      {nullptr, 1, "Critical"},
               {"high", 1, "Critical"}, {8.5, 1, "Critical"}};
  for (const Case& c : cases) {
    const json risk = adapt_strict_schema_to_legacy(strict({{"risk_assessment", {{"score", c.score}}}}))["risk_assessment"];
    EXPECT_EQ(risk["score"], c.page_score) << c.score.dump();
    EXPECT_EQ(risk["label"], c.label) << c.score.dump();
  }
  // The profile and the notes each give one factor, trimmed. When they are missing, fixed
  // sentences take their places, so the list keeps two entries.
  const json risk = adapt_strict_schema_to_legacy(
      strict({{"risk_assessment", {{"profile", " Moderate "}, {"notes", " Keep going. "}}}}))["risk_assessment"];
  EXPECT_EQ(risk["factors"], json::array({"Risk profile: Moderate", "Keep going."}));
  EXPECT_EQ(adapt_strict_schema_to_legacy(strict())["risk_assessment"]["factors"],
            json::array({"Risk profile not provided.", "Maintain disciplined savings and debt management."}));
}

// The method is matched trimmed and without regard to case, but as a whole, so "avalanche method"
// gives "N/A". Notes come before the payoff sentence; blank notes leave no space in front of it.
TEST(AdaptStrictSchema, DebtApproachAndDetails) {
  struct Case {
    json debt;
    const char* approach;
    const char* details;
  } cases[] = {
      {{{"method", " Avalanche "}}, "Avalanche", "Estimated payoff timeline: 0 months."},
      {{{"method", "SNOWBALL"}, {"payoff_months_estimated", 14}, {"notes", "Pay the card first."}}, "Snowball",
       "Pay the card first. Estimated payoff timeline: 14 months."},
      {{{"method", "avalanche method"}}, "N/A", "Estimated payoff timeline: 0 months."},
      {{{"method", "none"}, {"notes", "  "}}, "N/A", "Estimated payoff timeline: 0 months."},
  };
  for (const Case& c : cases) {
    const json debt = adapt_strict_schema_to_legacy(strict({{"debt_strategy", c.debt}}))["debt_strategy"];
    EXPECT_EQ(debt["approach"], c.approach) << c.debt.dump();
    EXPECT_EQ(debt["details"], c.details) << c.debt.dump();
  }
}

// A recommended amount of 0 counts as not given, so the emergency portion of 300 is used; 250 is
// kept although it is smaller.
TEST(AdaptStrictSchema, SavingsPlanFallsBackToTheEmergencyPortion) {
  const auto monthly = [](double recommended) {
    return adapt_strict_schema_to_legacy(strict({{"monthly_savings_target", {{"emergency_portion", 300}}},
                                                 {"savings_plan", {{"recommended_monthly_savings", recommended},
                                                                   {"emergency_fund_months_to_goal", 7}}}}))
        ["savings_plan"];
  };
  EXPECT_EQ(monthly(0)["emergency_fund_monthly"], 300.0);
  EXPECT_EQ(monthly(250)["emergency_fund_monthly"], 250.0);
  // The months stay an integer, unlike the amounts, which are written as floating point.
  EXPECT_EQ(monthly(250)["emergency_fund_months_to_goal"].dump(), "7");
  EXPECT_EQ(monthly(250)["details"], "Build and maintain a six-month emergency reserve.");
}

// Each element gives a row, even the one that is no object, so the row count matches the reply.
// Months go through the integer reader: 3.5 becomes 0 and reads as "Not scheduled", just like a
// real 0. Only a boolean true means on track; the text "true" does not.
TEST(AdaptStrictSchema, GoalRows) {
  const json plan = adapt_strict_schema_to_legacy(strict({{"goal_funding", json::array({
      {{"goal_name", " Car "}, {"months_to_goal", 12}, {"monthly_contribution_needed", 250}, {"on_track", true}},
      {{"months_to_goal", 3.5}, {"on_track", "true"}},
      {{"months_to_goal", 0}},
      "not an object",
  })}}));
  const json& rows = plan["goal_funding"];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].dump(), R"({"details":"On track with current contributions.","goal":"Car",)"
                            R"("monthly_allocation":250.0,"projected_completion":"12 months"})");
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(rows[i]["projected_completion"], "Not scheduled") << i;
    EXPECT_EQ(rows[i]["details"], "Below target pace; increase monthly contribution.") << i;
    EXPECT_EQ(rows[i]["goal"], "") << i;
  }
}

// Readiness is the balance as a percentage of the need: 200000 of 400000 gives 50, and 500000 of
// 400000 would give 125 but stops at 100. A need of 0 gives 0, which avoids dividing by zero. The
// sign of the difference picks the word, with 0 counted as a surplus, and the amount is shown
// without its sign, so -1234.4 becomes $1234.
TEST(AdaptStrictSchema, RetirementProjection) {
  struct Case {
    json projection;
    const char* readiness;
    const char* details;
  } cases[] = {
      {{{"projected_balance_at_retirement", 500000}, {"estimated_need", 400000}, {"shortfall_or_surplus", 100000}},
       "100.0", "Projected retirement surplus is $100000."},
      {{{"projected_balance_at_retirement", 200000}, {"estimated_need", 400000}, {"shortfall_or_surplus", -1234.4}},
       "50.0", "Projected retirement shortfall is $1234."},
      {{{"projected_balance_at_retirement", 200000}, {"estimated_need", 0}, {"shortfall_or_surplus", 0}}, "0.0",
       "Projected retirement surplus is $0."},
  };
  for (const Case& c : cases) {
    const json r = adapt_strict_schema_to_legacy(strict({{"retirement_projection", c.projection}}))["retirement_projection"];
    EXPECT_EQ(r["readiness_score"].dump(), c.readiness) << c.projection.dump();
    EXPECT_EQ(r["details"], c.details) << c.projection.dump();
  }
  const json negative = adapt_strict_schema_to_legacy(
      strict({{"retirement_projection", {{"projected_balance_at_retirement", -1000}}}}))["retirement_projection"];
  // The low estimate stops at zero, while the high one and the monthly income keep the negative
  // sign: -1100 and about -3.33.
  EXPECT_EQ(negative["projected_balance_low"], 0.0);
  EXPECT_DOUBLE_EQ(negative["projected_balance_high"].get<double>(), -1000 * 1.1);
  EXPECT_DOUBLE_EQ(negative["monthly_retirement_income"].get<double>(), -1000 * 0.04 / 12);
  EXPECT_EQ(negative["actions"],
            json::array({"Increase retirement contributions progressively.", "Review allocation and rebalance annually."}));
}

// Each amount is rounded on its own, so the parts need not add up to the total: 400, 212 and 200
// make 812 beside a total of $813.
TEST(AdaptStrictSchema, EmptyTextsGetTheirTemplates) {
  const json plan = adapt_strict_schema_to_legacy(strict({{"summary", "  "},
                                                          {"monthly_savings_target",
                                                           {{"total", 812.6}, {"emergency_portion", 400},
                                                            {"goals_portion", 212.5}, {"retirement_portion", 200.1}}}}));
  EXPECT_EQ(plan["summary"], "Save $813/mo across emergency fund, goals, and retirement.");
  EXPECT_EQ(plan["monthly_savings_target"]["rationale"],
            "Save $813/mo total: $400 to emergency fund, $212 toward goals, $200 to retirement.")
      << "212.5 is an exact half and goes to the even neighbour";
  const json written = adapt_strict_schema_to_legacy(strict({{"summary", " Plan. "}}));
  EXPECT_EQ(written["summary"], "Plan.");
}

// Percentages are not scaled to reach 100: the lone 60 stays 60.0. The element 7 still gives a
// row, with zero amounts and empty texts.
TEST(AdaptStrictSchema, AllocationRowsAreCopiedAsRead) {
  const json plan = adapt_strict_schema_to_legacy(strict({{"investment_allocation", json::array({
      {{"vehicle", "VTI"}, {"percent", "60"}, {"monthly_amount", 300}, {"rationale", " Growth "}},
      7,
  })}}));
  EXPECT_EQ(plan["investment_allocation"].dump(),
            R"([{"monthly_amount":300.0,"percent":60.0,"rationale":"Growth","vehicle":"VTI"},)"
            R"({"monthly_amount":0.0,"percent":0.0,"rationale":"","vehicle":""}])");
}

}  // namespace
}  // namespace wexo::teller::plan
