// The plan command over a stored snapshot and cached accounts, with and
// without a fake provider on 127.0.0.1: the rule-based plan without a model
// (not cached), a fenced reply used and cached, a repeat answered from the
// cache, a plan that cannot be cached still answered, a failed or
// unreadable first reply followed by the retry prompt, garbage twice
// falling back with the warning, arguments refused before anything is
// asked, and the snapshot's freshness test, also when it stays stale.
#include "teller/plan/financial_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "teller/cache/accounts.h"
#include "teller/cache/fingerprints.h"
#include "teller/cache/result_caches.h"
#include "teller/cache/transactions.h"
#include "teller/fake_llm_provider.h"
#include "teller/merchant_intel/store.h"
#include "teller/plan/fallback_plan.h"
#include "teller/store_fixture.h"

namespace wexo::teller::plan {
namespace {

using testing::FakeLlmProvider;

// Runs financial_plan_generate from stored data to finished plan and checks what the outcomes
// leave in the plan cache, the prompts and the log. The fixture stores accounts and a snapshot
// that matches the current data, so a test starts from fresh input and breaks a condition itself.
// A fake provider hands out queued replies in order; without one the rules make the plan, and that
// plan also serves as the yardstick for fallbacks. Failing saves are forced with SQLite triggers,
// which are dropped before an assertion can leave the test early.
constexpr std::string_view kGoals = R"([{"name":"Car","target":10000,"saved":2000}])";
constexpr std::string_view kRetirement = R"({"current_age":30,"target_age":65,"savings":20000})";

PlanRequest request(std::string context = "Saving for a car.") {
  return {.risk_tolerance = "moderate", .goals_json = std::string(kGoals), .additional_context = std::move(context),
          .retirement_json = std::string(kRetirement)};
}

// A strict-schema plan as a model writes it; it has no goal rows.
const char* const kStrictPlan = R"({
  "summary": "Model plan.",
  "monthly_savings_target": {"total": 1200, "emergency_portion": 600, "goals_portion": 300, "retirement_portion": 300,
                             "rationale": "Split three ways."},
  "investment_allocation": [{"vehicle": "VTI", "percent": 100, "monthly_amount": 600, "rationale": "Growth."}],
  "action_items": [{"priority": 2, "action": "Open a HYSA", "impact": "Earns interest."}],
  "debt_strategy": {"method": "avalanche", "monthly_payment_recommended": 400, "payoff_months_estimated": 10},
  "savings_plan": {"recommended_monthly_savings": 600, "emergency_fund_target": 12000,
                   "emergency_fund_months_to_goal": 15},
  "goal_funding": [],
  "retirement_projection": {"projected_balance_at_retirement": 900000, "estimated_need": 1000000,
                            "shortfall_or_surplus": -100000, "monthly_contribution_recommended": 500},
  "risk_assessment": {"profile": "moderate", "score": 7, "notes": "Steady."}
})";

// The tests share one household: 5000 of income, 2000 recurring, 1500 variable, 3000 in cash and
// 4000 owed. rule_based_plan() repeats those figures by hand, so a change to the stored snapshot
// or accounts has to be made there too.
class FinancialPlanTest : public testing::StoreTest {
 protected:
  // A snapshot that matches the data as it is now, with these monthly totals.
  static void store_fresh_snapshot(std::string categorizer_version = "v2-sign-aware") {
    // The revisions here and the transaction fingerprint saved with the payload are taken at the
    // moment of the call, so a later change to the transactions makes the snapshot stale. Passing
    // another categorizer version, such as v1, makes it stale at once.
    const json payload = {
        {"schema_version", 1},
        {"metadata",
         {{"merchant_revision", merchant_intel::revision_token()},
          {"intelligence_revision", *cache::intelligence_fingerprint()},
          {"categorizer_version", categorizer_version}}},
        {"groups",
         {{"income_streams", json::array({{{"name", "Payroll"}, {"monthly_amount", 5000}}})},
          {"recurring_charges", json::array({{{"name", "Rent"}, {"amount", 2000}}})},
          {"subscriptions", json::array({{{"name", "Netflix"}, {"amount", 15.49}}})},
          {"one_time_income", json::array({{{"description", "Refund"}, {"amount", 20}}})},
          {"one_time_expense", json::array({{{"description", "Sofa"}, {"amount", 900}}})}}},
        {"spending_categories", json::array({{{"category", "Groceries"}, {"monthly_amount", 1500}}})},
        {"totals",
         {{"monthly_income_total", 5000},
          {"monthly_recurring_total", 2000},
          {"monthly_subscription_total", 0},
          {"variable_spend_total", 1500},
          {"estimated_free_cash", 1500}}},
    };
    // ASSERT_TRUE returns only from this function, so after a failure here the caller still runs
    // on, with the failure recorded.
    ASSERT_TRUE(cache::save_classified_snapshot(*cache::transaction_fingerprint(), payload).ok());
  }

  // The credit balance is stored as -4000.00 and comes out as 4000 of debt, while the depository
  // balance counts as cash.
  static void store_accounts() {
    cache::upsert_cached_accounts({{{"id", "chk"}, {"type", "depository"}, {"balance_available", "3000.00"}},
                                   {{"id", "card"}, {"type", "credit"}, {"balance_available", "-4000.00"}}});
  }

  // The rule-based plan of request() over the stored snapshot and accounts.
  static json rule_based_plan() {
    return build_financial_plan_fallback("moderate", kGoals, kRetirement,
                                         {.income = 5000, .recurring = 2000, .variable = 1500, .cash = 3000, .debt = 4000});
  }

  void SetUp() override {
    StoreTest::SetUp();
    store_accounts();
    // The snapshot goes last because it records the fingerprints of the store as it then stands.
    store_fresh_snapshot();
  }
};

TEST_F(FinancialPlanTest, WithoutAModelTheRuleBasedPlanIsNotCached) {
  // No FakeLlmProvider exists in this test, so there is no model to ask. Because the result is not
  // cached, a later request with a model is not answered by a stored fallback.
  const Result<json> plan = financial_plan_generate(request());
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(*plan, rule_based_plan());
  EXPECT_EQ(testing::store_count("cached_financial_plan"), 0);
  EXPECT_EQ(log_.messages("[FinancialPlan]"),
            std::vector<std::string>{"[FinancialPlan] Cache miss — generating fresh plan via LLM"})
      << "no warning";
}

TEST_F(FinancialPlanTest, AFencedReplyIsUsedCachedAndAnsweredAgainFromTheCache) {
  FakeLlmProvider provider(testing::kOpenAi);
  // The plan sits in a fence between two lines of chatter, so it has to be cut out before it can
  // be parsed.
  provider.answer(std::string("Here is your plan:\n```json\n") + kStrictPlan + "\n```\nGood luck!");
  const Result<json> plan = financial_plan_generate(request());
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ((*plan)["summary"], "Model plan.");
  // The reply gives no timeline and a score of 7, so the plan fills in the one and scales the
  // other to a hundred: 7 becomes 70. The reply's monthly_payment_recommended turns up as
  // monthly_payment.
  EXPECT_EQ((*plan)["action_items"][0]["timeline"], "This month");
  EXPECT_EQ((*plan)["risk_assessment"]["score"], 70);
  EXPECT_EQ((*plan)["debt_strategy"]["monthly_payment"], 400.0);
  EXPECT_EQ((*plan)["goal_funding"], rule_based_plan()["goal_funding"]) << "the model's empty list is not used";
  EXPECT_EQ(testing::store_count("cached_financial_plan"), 1);

  ASSERT_EQ(provider.prompts().size(), 1u);
  const std::string prompt = provider.prompts()[0];
  EXPECT_TRUE(prompt.starts_with("You are Wexo, a CFP-style financial planning engine.\n"));
  // The marker with its line break is 12 characters long. Parsing the rest as one document also
  // proves that nothing follows the data, since trailing text would throw.
  const json input = json::parse(prompt.substr(prompt.find("INPUT DATA:\n") + 12));
  EXPECT_EQ(input["accounts_summary"].dump(), R"({"cash_savings_total":3000.0,"credit_debt_total":4000.0})");
  EXPECT_EQ(input["monthly_snapshot"]["recurring_total"], 2000);
  EXPECT_EQ(input["goals"][0]["name"], "Car");
  EXPECT_EQ(input["retirement"]["savings"], 20000);
  EXPECT_EQ(input["income_streams"][0]["name"], "Payroll");
  EXPECT_EQ(input["recurring_charges"][0]["name"], "Rent");
  EXPECT_EQ(input["subscriptions"][0]["name"], "Netflix");
  EXPECT_EQ(input["spending_categories"][0]["category"], "Groceries");
  // The total is passed on as stored, 0, and not summed from the Netflix row of 15.49.
  EXPECT_EQ(input["monthly_snapshot"]["subscription_total"], 0);
  EXPECT_EQ(input["monthly_snapshot"]["variable_spend_total"], 1500);

  const Result<json> again = financial_plan_generate(request());
  ASSERT_TRUE(again.ok()) << again.error();
  // Comparing the text also catches a number that changed its type on the way through the cache,
  // such as 400.0 read back as 400, which JSON equality would let pass.
  EXPECT_EQ(again->dump(), plan->dump());
  EXPECT_EQ(provider.prompts().size(), 1u) << "answered from the cache";
  EXPECT_EQ(log_.messages("[FinancialPlan] Returning").size(), 1u);

  // Context beyond its 400th character reaches no prompt, but it is part of the key.
  provider.answer(kStrictPlan);
  const Result<json> longer = financial_plan_generate(request(std::string(400, 'x') + " and a boat"));
  ASSERT_TRUE(longer.ok()) << longer.error();
  EXPECT_EQ(provider.prompts().size(), 2u);
}

TEST_F(FinancialPlanTest, AFailedFirstCallIsFollowedByTheRetryPrompt) {
  FakeLlmProvider provider(testing::kAnthropic);
  // The failure meets the first prompt and the good plan meets the retry, both within one call of
  // financial_plan_generate.
  provider.fail(400);
  provider.answer(kStrictPlan);
  const Result<json> plan = financial_plan_generate(request());
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ((*plan)["summary"], "Model plan.");
  ASSERT_EQ(provider.prompts().size(), 2u);
  EXPECT_TRUE(provider.prompts()[1].starts_with("Return only valid JSON with keys summary,"));
  // The data is compact JSON with its keys in alphabetical order, which is why accounts_summary
  // comes first.
  EXPECT_NE(provider.prompts()[1].find("\nData:\n{\"accounts_summary\":"), std::string::npos);
  EXPECT_EQ(testing::store_count("cached_financial_plan"), 1);
}

TEST_F(FinancialPlanTest, APlanThatCannotBeCachedIsLoggedAndStillAnswered) {
  FakeLlmProvider provider(testing::kOpenAi);
  provider.answer(kStrictPlan);
  // A TEMP trigger belongs to the connection that made it, not to the database file. RAISE(ABORT,
  // 'full') makes the insert fail with that text, which the last check looks for in the log.
  testing::store_exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON cached_financial_plan BEGIN SELECT RAISE(ABORT, 'full'); END");
  const Result<json> plan = financial_plan_generate(request());
  // Dropped before the ASSERT below, which on failure would leave the test and keep the trigger in
  // place.
  testing::store_exec("DROP TRIGGER temp.refuse");
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ((*plan)["summary"], "Model plan.");
  EXPECT_EQ(provider.prompts().size(), 1u) << "no retry for a failed save";
  EXPECT_EQ(testing::store_count("cached_financial_plan"), 0);
  const std::vector<std::string> warned = log_.messages("[FinancialPlan] Failed to cache plan: ");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_NE(warned[0].find("Failed to save cached plan: "), std::string::npos) << warned[0];
  EXPECT_NE(warned[0].find("full"), std::string::npos) << warned[0];
}

TEST_F(FinancialPlanTest, GarbageTwiceFallsBackWithTheWarning) {
  FakeLlmProvider provider(testing::kOpenAi);
  // The reply does contain a complete object, but a closing brace comes before it, and the test
  // counts it as unreadable: a second prompt is sent.
  provider.answer("} I would rather not {\"a\": 1}");
  provider.answer("Sorry, no plan today.");
  const Result<json> plan = financial_plan_generate(request());
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(*plan, rule_based_plan());
  EXPECT_EQ(provider.prompts().size(), 2u);
  EXPECT_EQ(testing::store_count("cached_financial_plan"), 0);
  // The warning quotes the second reply, so the last attempt's error is the one reported.
  EXPECT_EQ(log_.messages("[FinancialPlan] Falling"),
            std::vector<std::string>{"[FinancialPlan] Falling back to deterministic plan: Failed to parse plan JSON "
                                     "from model response: Sorry, no plan today."});
}

TEST_F(FinancialPlanTest, AReplyWithNoSectionGivesTheRuleBasedPlanAndIsCached) {
  FakeLlmProvider provider(testing::kOpenAi);
  // Readable JSON without a known section is still a model's answer: the sections are filled from
  // the rules and, unlike the fallback after two unreadable replies, the result is cached.
  provider.answer(R"({"note": "nothing to add"})");
  const Result<json> plan = financial_plan_generate(request());
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(*plan, rule_based_plan());
  EXPECT_EQ(testing::store_count("cached_financial_plan"), 1);
}

TEST_F(FinancialPlanTest, UnreadableArgumentsAreRefusedBeforeAnythingIsAsked) {
  FakeLlmProvider provider(testing::kOpenAi);
  // Messages count goals from 1, so a bad first element is reported as goal 1.
  struct Case {
    std::string goals;
    std::string retirement;
    const char* error;
  } cases[] = {
      {"[{\"name\": ", "{}", "Invalid goals_json: not valid JSON"},
      {"[]", R"({"current_age": 400})", "Invalid retirement_json: \"current_age\" must be from 0 to 120"},
      {R"([{"target": -10}])", "{}", "Invalid goals_json: goal 1 \"target\" must be from 0 to 1000000000000"},
  };
  for (const Case& c : cases) {
    PlanRequest r = request();
    r.goals_json = c.goals;
    r.retirement_json = c.retirement;
    const Result<json> plan = financial_plan_generate(r);
    ASSERT_FALSE(plan.ok()) << c.error;
    EXPECT_EQ(plan.error(), c.error);
  }
  EXPECT_TRUE(provider.prompts().empty());
  // Even the cache-miss line is absent, so a refusal comes before the plan cache is consulted.
  EXPECT_TRUE(log_.messages("[FinancialPlan]").empty());
}

TEST_F(FinancialPlanTest, BlankGoalsAndRetirementMeanNone) {
  PlanRequest r = request();
  // Blank text stands for [] and {}, unlike cut-off JSON, which is refused.
  r.goals_json = "";
  r.retirement_json = " ";
  const Result<json> plan = financial_plan_generate(r);
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(*plan, build_financial_plan_fallback("moderate", "[]", "{}",
                                                 {.income = 5000, .recurring = 2000, .variable = 1500, .cash = 3000,
                                                  .debt = 4000}));
}

TEST_F(FinancialPlanTest, AStaleSnapshotRunsSmartAnalysis) {
  // Only the version differs from the fixture's snapshot, which is enough to start the analysis.
  // With no transactions stored, its error is handed on instead of a plan from stale figures.
  store_fresh_snapshot("v1");
  const Result<json> without_data = financial_plan_generate(request());
  ASSERT_FALSE(without_data.ok());
  EXPECT_EQ(without_data.error(), "No transactions found. Please connect a bank account first.")
      << "smart analysis's own error";

  store_fresh_snapshot();
  // Since no month counts this transaction, the new totals are 0 and easy to tell from the stored
  // 5000, 2000 and 1500.
  CachedTransaction tx = testing::make_tx("t1", "chk", "-42.00", "2020-01-02");  // counted in no month
  ASSERT_TRUE(cache::upsert_transactions({tx}).empty());  // the snapshot no longer matches
  const Result<json> plan = financial_plan_generate(request());
  ASSERT_TRUE(plan.ok()) << plan.error();
  const std::optional<ClassifiedSnapshot> stored = cache::load_classified_snapshot();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->tx_fingerprint, *cache::transaction_fingerprint()) << "smart analysis stored a new one";
  EXPECT_NE(stored->payload["totals"]["monthly_income_total"], 5000);
  EXPECT_EQ((*plan)["summary"], build_financial_plan_fallback("moderate", kGoals, kRetirement,
                                                              {.income = 0, .recurring = 0, .variable = 0,
                                                               .cash = 3000, .debt = 4000})["summary"])
      << "the plan is made from the new snapshot";
}

TEST_F(FinancialPlanTest, ASnapshotThatStaysStaleAfterTheAnalysisIsReported) {
  CachedTransaction tx = testing::make_tx("t1", "chk", "-42.00", "2020-01-02");
  ASSERT_TRUE(cache::upsert_transactions({tx}).empty());  // the stored snapshot no longer matches
  // Both ways of writing the row are refused, since SetUp has already stored a snapshot and
  // replacing it may run as an insert or as an update. The old row therefore stays, with a
  // fingerprint that no longer matches.
  testing::store_exec(
      "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON classified_snapshot BEGIN SELECT RAISE(ABORT, 'full'); END;"
      "CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON classified_snapshot BEGIN SELECT RAISE(ABORT, 'full'); END");
  const Result<json> plan = financial_plan_generate(request());
  testing::store_exec("DROP TRIGGER temp.refuse_insert; DROP TRIGGER temp.refuse_update");
  ASSERT_FALSE(plan.ok());
  // A stale snapshot is an error, not a reason to fall back: the rule-based plan would need the
  // same totals.
  EXPECT_EQ(plan.error(), kNoSnapshot);
  EXPECT_EQ(testing::store_count("cached_financial_plan"), 0);
}

}  // namespace
}  // namespace wexo::teller::plan
