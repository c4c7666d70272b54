// The rule-based plan: its two worked households figure by figure, then the
// rules one at a time (debt, goals, ages, risk words, the score's tests).
#include "teller/plan/fallback_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace wexo::teller::plan {
namespace {

// Pins the rule-based plan to exact figures, passing a risk word, goals and retirement as JSON
// text, and monthly figures. Free cash is income less recurring and variable spending, and the
// expected portions follow from it. Two full households cover free cash above and below zero; the
// smaller tests then vary single inputs, including malformed text, which yields defaults or no
// rows instead of an error. Numbers are compared by value, or through dump() where the written
// form matters, since JSON equality treats 45 and 45.0 as equal.
std::vector<double> allocation_amounts(const json& plan) {
  std::vector<double> out;
  for (const json& row : plan["investment_allocation"]) out.push_back(row["monthly_amount"].get<double>());
  return out;
}

TEST(FallbackPlan, HouseholdWithRoomToSave) {
  // Free cash is 5000 - 2000 - 1500 = 1500. Half of it, 750, goes to the reserve and, because
  // there is debt, only a fifth, 300, to goals. The stated contribution adds 300 for retirement,
  // so the total is 1350.
  const json plan = build_financial_plan_fallback(
      "moderate", R"([{"name": "Car", "target": 10000, "saved": 2000}])",
      R"({"current_age": 30, "target_age": 65, "savings": 20000, "monthly_contribution": 300, "employer_match": 150})",
      {.income = 5000, .recurring = 2000, .variable = 1500, .cash = 3000, .debt = 4000});

  EXPECT_EQ(plan["summary"],
            "Monthly income is about $5000, recurring charges are $2000, and variable spending is about $1500. "
            "Estimated free cash flow is $1500/mo.");
  EXPECT_EQ(plan["monthly_savings_target"].dump(),
            R"({"emergency_portion":750.0,"goals_portion":300.0,"rationale":"Save $1350/mo total: $750 to emergency )"
            R"(fund, $300 toward goals, $300 to retirement.","retirement_portion":300.0,"total":1350.0})");
  // The amounts divide the 600 of goals and retirement money, without the 750 for the reserve: 15
  // % of 600 is 90, and 45 % is 270.
  EXPECT_EQ(allocation_amounts(plan), (std::vector<double>{90, 90, 270, 90, 60}));
  EXPECT_EQ(plan["investment_allocation"][2]["vehicle"], "Broad U.S. Index (e.g. VTI / VOO)");
  EXPECT_EQ(plan["investment_allocation"][2]["percent"].dump(), "45.0");
  EXPECT_EQ(plan["investment_allocation"][4]["rationale"],
            "Always capture the full employer match \u2014 it is an immediate guaranteed return.");

  // The payment is 30 % of the 1500 of free cash. dump() writes object keys in alphabetical order,
  // so the text does not depend on the order in which the plan was filled.
  EXPECT_EQ(plan["debt_strategy"].dump(),
            R"({"approach":"Avalanche","details":"Prioritize highest-interest debt first while maintaining minimum )"
            R"(payments.","monthly_payment":450.0})");
  EXPECT_EQ(plan["savings_plan"]["emergency_fund_target"], 15000.0);
  EXPECT_EQ(plan["savings_plan"]["emergency_fund_monthly"], 750.0);
  // The cash already held counts towards the target: (15000 - 3000) / 750 = 16.
  EXPECT_EQ(plan["savings_plan"]["emergency_fund_months_to_goal"].dump(), "16");
  EXPECT_EQ(plan["goal_funding"].dump(),
            R"([{"details":"Remaining $8000. Allocate $300/mo.","goal":"Car","monthly_allocation":300.0,)"
            R"("projected_completion":"27 months"}])");

  const json& retirement = plan["retirement_projection"];
  // Over 35 years, 20000 grows with 450 added each month, the employer's 150 included, at a yearly
  // 7 % compounded monthly. The low and high balances use 5 % and 9 %.
  EXPECT_NEAR(retirement["projected_balance"].get<double>(), 1040597.61, 0.01);
  EXPECT_NEAR(retirement["projected_balance_low"].get<double>(), 625915.96, 0.01);
  EXPECT_NEAR(retirement["projected_balance_high"].get<double>(), 1785070.68, 0.01);
  // A yearly 4 % of the projected balance, spread over 12 months: 1040597.61 * 0.04 / 12 =
  // 3468.66.
  EXPECT_NEAR(retirement["monthly_retirement_income"].get<double>(), 3468.66, 0.01);
  EXPECT_EQ(retirement["readiness_score"].dump(), "99");
  EXPECT_EQ(retirement["recommended_contribution"], 750.0);
  EXPECT_EQ(retirement["details"],
            "At current contribution pace, projected retirement balance is about $1040598 by age 65.");
  EXPECT_EQ(retirement["actions"].size(), 3u);

  EXPECT_EQ(plan["risk_assessment"].dump(),
            R"({"factors":["Cash flow is positive.","Debt level appears manageable.","Emergency reserves cover at )"
            R"(least one month of fixed costs."],"label":"Excellent","score":80})");
  EXPECT_EQ(plan["action_items"].dump(),
            R"([{"details":"Keep variable spending near $1425/mo.","priority":1,"timeline":"This week",)"
            R"("title":"Set monthly spending caps"},{"details":"Contribute around $750/mo until reserve reaches )"
            R"($15000.","priority":2,"timeline":"This month","title":"Build emergency fund"},{"details":"Add about )"
            R"($450/mo in extra principal payments.","priority":3,"timeline":"Next 3 months",)"
            R"("title":"Accelerate debt payoff"}])");
  EXPECT_EQ(plan.size(), 9u);
}

TEST(FallbackPlan, HouseholdSpendingMoreThanItEarns) {
  const json plan = build_financial_plan_fallback(" AGGRESSIVE ", "[]", "{}",
                                                  {.income = 3000, .recurring = 2500, .variable = 1000, .cash = 500,
                                                   .debt = 10000});
  EXPECT_TRUE(plan["summary"].get<std::string>().ends_with("Estimated free cash flow is $-500/mo."));
  // With free cash at -500 the portions rest on income instead: 5 % of 3000 is 150 for the reserve
  // and, with no contribution stated, 10 % is 300 for retirement. Goals get 0, not a negative
  // share.
  EXPECT_EQ(plan["monthly_savings_target"]["emergency_portion"], 150.0);
  EXPECT_EQ(plan["monthly_savings_target"]["goals_portion"], 0.0);
  EXPECT_EQ(plan["monthly_savings_target"]["retirement_portion"], 300.0);
  EXPECT_EQ(plan["monthly_savings_target"]["total"], 450.0);
  // Blanks and capitals in the risk word are ignored, so this is the aggressive split of 300: 5,
  // 5, 55, 25 and 10 percent.
  EXPECT_EQ(allocation_amounts(plan), (std::vector<double>{15, 15, 165, 75, 30}));
  EXPECT_EQ(plan["savings_plan"]["emergency_fund_target"], 15000.0);
  // (15000 - 500) / 150 is 96.7, and the started month counts whole.
  EXPECT_EQ(plan["savings_plan"]["emergency_fund_months_to_goal"], 97);
  EXPECT_EQ(plan["debt_strategy"]["approach"], "Avalanche");
  // This equals 3 % of the 3000 of income; a share of the negative free cash would fall below
  // zero.
  EXPECT_EQ(plan["debt_strategy"]["monthly_payment"], 90.0);
  EXPECT_EQ(plan["goal_funding"], json::array());
  const json& retirement = plan["retirement_projection"];
  for (const char* key : {"projected_balance", "projected_balance_low", "projected_balance_high"}) {
    EXPECT_EQ(retirement[key], 0.0) << key;
  }
  // Nothing projected still scores 1, not 0.
  EXPECT_EQ(retirement["readiness_score"], 1);
  EXPECT_EQ(retirement["details"], "At current contribution pace, projected retirement balance is about $0 by age 65.");
  EXPECT_EQ(plan["risk_assessment"]["score"], 20);
  EXPECT_EQ(plan["risk_assessment"]["label"], "Critical");
  EXPECT_EQ(plan["risk_assessment"]["factors"],
            json::array({"Negative monthly free cash flow.", "Debt level is elevated vs income.",
                         "Emergency reserves are below one month of fixed costs."}));
}

TEST(FallbackPlan, WithoutDebt) {
  const json plan = build_financial_plan_fallback("moderate", "[]", "{}",
                                                  {.income = 5000, .recurring = 1000, .variable = 1000, .cash = 9000});
  EXPECT_EQ(plan["debt_strategy"].dump(),
            R"({"approach":"N/A","details":"No significant debt strategy required.","monthly_payment":0.0})");
  EXPECT_EQ(plan["action_items"][2]["details"], "Add about $0/mo in extra principal payments.");
  EXPECT_EQ(plan["monthly_savings_target"]["goals_portion"], 1500.0) << "no debt: half of the free cash to goals";
}

TEST(FallbackPlan, NoFreeCashTakesTheMinimumsButScoresAsPositive) {
  // Free cash is exactly 0, the boundary: the reserve takes 5 % of income, as it does for a
  // deficit, while the risk test counts 0 as positive.
  const json plan = build_financial_plan_fallback("", "[]", "{}", {.income = 3000, .recurring = 2000, .variable = 1000,
                                                                    .cash = 5000});
  EXPECT_EQ(plan["monthly_savings_target"]["emergency_portion"], 150.0);
  EXPECT_EQ(plan["risk_assessment"]["score"], 70) << "80, less 10 for recurring above 60 % of income";
  EXPECT_EQ(plan["risk_assessment"]["factors"][0], "Cash flow is positive.");
}

TEST(FallbackPlan, Goals) {
  // Free cash is 4000 and there is no debt, so goals get half of it.
  const PlanFigures figures{.income = 6000, .recurring = 1000, .variable = 1000};  // G = 2000
  // The share is taken from the number of goals, not of rows shown: 2000 / 7 = 285.71 even though
  // the seventh goal gets no row. Completion rounds up, as 700 / 285.71 = 2.45 becomes 3 months,
  // and a goal with no amount left to save is not scheduled.
  struct Case {
    const char* name;
    const char* goals;
    std::vector<std::string> rows;  // "goal|monthly|completion"
  } cases[] = {
      {"seven goals: six rows, the share is G / 7",
       R"([{"name":"a","target":700},{"name":"b"},{"name":"c"},{"name":"d"},{"name":"e"},{"name":"f"},{"name":"g"}])",
       {"a|285.71|3 months", "b|285.71|Not scheduled", "c|285.71|Not scheduled", "d|285.71|Not scheduled",
        "e|285.71|Not scheduled", "f|285.71|Not scheduled"}},
      {"a stated monthly amount wins", R"([{"name":"Trip","target":1000,"saved":100,"monthly":50}])",
       {"Trip|50.00|18 months"}},
      {"a target given as text counts 0", R"([{"name":"Boat","target":"5000"}])", {"Boat|2000.00|Not scheduled"}},
      {"no name, and an empty name", R"([{"target":10}, {"name":""}])", {"Goal|1000.00|1 months", "|1000.00|Not scheduled"}},
      {"an element that is no object", R"([3])", {"Goal|2000.00|Not scheduled"}},
      {"an object instead of an array", R"({"name":"x","target":5})", {}},
      {"not JSON", "[{", {}},
  };
  for (const Case& c : cases) {
    const json plan = build_financial_plan_fallback("moderate", c.goals, "{}", figures);
    std::vector<std::string> rows;
    for (const json& row : plan["goal_funding"]) {
      char monthly[32];
      std::snprintf(monthly, sizeof monthly, "%.2f", row["monthly_allocation"].get<double>());
      rows.push_back(row["goal"].get<std::string>() + "|" + monthly + "|" + row["projected_completion"].get<std::string>());
    }
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

TEST(FallbackPlan, RetirementAges) {
  // Ages count only as whole-number literals that are not negative; otherwise the default applies,
  // 65 for the target. The 35.0 row shows the difference: read as 35 for both ages, the target
  // would move to 36.
  struct Case {
    const char* name;
    const char* retirement;
    const char* details_end;
  } cases[] = {
      {"a target below the current age is one year on", R"({"current_age":45,"target_age":30})", "by age 46."},
      {"an age with a fraction counts as absent", R"({"current_age":40.5,"target_age":70})", "by age 70."},
      {"35.0 is not a whole-number literal", R"({"current_age":35.0,"target_age":35.0})", "by age 65."},
      {"a negative age counts as absent", R"({"target_age":-3})", "by age 65."},
      {"not JSON gives the defaults", "ages", "by age 65."},
      {"an array gives the defaults", "[1]", "by age 65."},
  };
  for (const Case& c : cases) {
    const json plan = build_financial_plan_fallback("moderate", "[]", c.retirement, {.income = 1000});
    EXPECT_TRUE(plan["retirement_projection"]["details"].get<std::string>().ends_with(c.details_end))
        << c.name << ": " << plan["retirement_projection"]["details"];
  }
  // One year of saving 100 a month at 7 %: 12 months of growth.
  const json one_year = build_financial_plan_fallback(
      "moderate", "[]", R"({"current_age":45,"target_age":30,"monthly_contribution":100})", {.income = 1000});
  // Deposits come at the end of each month: 100 * ((1 + 0.07 / 12)^12 - 1) / (0.07 / 12) =
  // 1239.26.
  EXPECT_NEAR(one_year["retirement_projection"]["projected_balance"].get<double>(), 1239.26, 0.01);
}

TEST(FallbackPlan, RiskWords) {
  struct Case {
    const char* risk;
    double hysa_percent;
  } cases[] = {{"Conservative", 35}, {"conservative ", 35}, {"very aggressive", 15}, {"AGGRESSIVE", 5}, {"", 15}};
  for (const Case& c : cases) {
    const json plan = build_financial_plan_fallback(c.risk, "[]", "{}", {.income = 1000});
    // The first row's percent tells which split was chosen. The word is trimmed and compared
    // whole, without regard to case, so very aggressive is not aggressive and takes the same 15 as
    // an empty word.
    EXPECT_EQ(plan["investment_allocation"][0]["percent"], c.hysa_percent) << c.risk;
  }
  // With no contribution and one year to go, the balance is the savings alone after 12 months of
  // growth, which exposes the rate: 5 % for conservative, and 3 % on the low side.
  const json conservative = build_financial_plan_fallback(
      "Conservative", "[]", R"({"current_age":64,"target_age":65,"savings":1000})", {.income = 1000});
  EXPECT_NEAR(conservative["retirement_projection"]["projected_balance"].get<double>(), 1000 * std::pow(1 + 0.05 / 12, 12),
              1e-6);
  EXPECT_NEAR(conservative["retirement_projection"]["projected_balance_low"].get<double>(),
              1000 * std::pow(1 + 0.03 / 12, 12), 1e-6)
      << "the low rate is at least 3 %";
}

TEST(FallbackPlan, WithoutIncomeOnlyTheReserveTestScores) {
  // With income at 0 the shares of income are not scored, so the recurring 900 and the debt of 50
  // cost no points, although the debt still appears among the factors.
  const json plan = build_financial_plan_fallback("moderate", "[]", "{}",
                                                  {.income = 0, .recurring = 900, .variable = 0, .cash = 0, .debt = 50});
  EXPECT_EQ(plan["risk_assessment"]["score"], 40) << "55 with negative cash flow, less 15 for the reserve";
  EXPECT_EQ(plan["risk_assessment"]["label"], "Needs Work");
  EXPECT_EQ(plan["risk_assessment"]["factors"][1], "Debt level is elevated vs income.") << "50 of debt above 0 income";
}

TEST(FallbackPlan, FiguresThatAreNotFiniteAreWrittenAsNull) {
  const json plan = build_financial_plan_fallback("moderate", "[]", "{}",
                                                  {.income = std::numeric_limits<double>::infinity()});
  // JSON has no form for infinity, so the library writes such a number as null, and the plan is
  // still built.
  EXPECT_NE(plan.dump().find("\"emergency_fund_target\":null"), std::string::npos);
}

}  // namespace
}  // namespace wexo::teller::plan
