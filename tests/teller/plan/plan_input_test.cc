// The parts of a plan request: the check of the goals and retirement texts,
// the account totals, the bounded model input, the cache key's text, the
// two prompts and the cutting of an object out of a reply.
#include "teller/plan/plan_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "teller/plan/plan_prompt.h"

namespace wexo::teller::plan {
namespace {

// Feeds literal values to each step between a plan request and the model, so neither a store nor a
// model takes part. This helper fills the two JSON texts and leaves a moderate risk tolerance and
// an empty context; a test that needs other values sets the field afterwards or builds the request
// itself. The cache key and the retry prompt are compared character for character, the long prompt
// at chosen places.
PlanRequest request(std::string goals, std::string retirement) {
  return {.risk_tolerance = "moderate", .goals_json = std::move(goals), .additional_context = "",
          .retirement_json = std::move(retirement)};
}

// A request is refused for text that does not parse, nesting that is too deep or a number out of
// range. A wrong shape passes, such as an object for the goals, and so does blank text. The limits
// themselves are accepted: 1e12 and age 120 pass, 1e13 and 121 do not. A number written as a
// string is not range-checked, so "-5" goes through. Goals count from 1, which makes the second
// element "goal 2".
TEST(ValidatePlanRequest, Texts) {
  struct Case {
    std::string goals;
    std::string retirement;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"[]", "{}", nullptr},
      {"", "  ", nullptr},
      {R"([{"name":"Car","target":10000,"saved":0,"monthly":1e12}])", R"({"current_age":0,"target_age":120})", nullptr},
      {R"({"not":"an array"})", "[1, 2]", nullptr},
      {R"([{"target":"-5"}, 3, null])", R"({"savings":"lots"})", nullptr},
      {"[{", "{}", "Invalid goals_json: not valid JSON"},
      {"[] []", "{}", "Invalid goals_json: not valid JSON"},
      {"[]", "{\"current_age\": 30", "Invalid retirement_json: not valid JSON"},
      {R"([{"target":5},{"saved":-1}])", "{}", "Invalid goals_json: goal 2 \"saved\" must be from 0 to 1000000000000"},
      {R"([{"monthly":1e13}])", "{}", "Invalid goals_json: goal 1 \"monthly\" must be from 0 to 1000000000000"},
      {"[]", R"({"current_age":121})", "Invalid retirement_json: \"current_age\" must be from 0 to 120"},
      {"[]", R"({"target_age":-1})", "Invalid retirement_json: \"target_age\" must be from 0 to 120"},
      {"[]", R"({"employer_match":-0.5})",
       "Invalid retirement_json: \"employer_match\" must be from 0 to 1000000000000"},
      {std::string(300, '['), "{}", "Invalid goals_json: nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    const Status status = validate_plan_request(request(c.goals, c.retirement));
    if (!c.error) {
      EXPECT_TRUE(status.ok()) << c.goals << " " << c.retirement << ": " << status.error();
    } else {
      // The marker replaces the error of a row that was wrongly accepted, so the failure message
      // shows what happened.
      EXPECT_EQ(status.ok() ? "<accepted>" : status.error(), c.error) << c.goals << " " << c.retirement;
    }
  }
  // Whatever the parser makes of a number beyond the double range, it is not a target.
  EXPECT_FALSE(validate_plan_request(request(R"([{"target":1e400}])", "{}")).ok());
}

// Case and outer spaces are ignored, but the rest must match as a whole: "credit card" is not
// "credit".
TEST(AccountTypes, Families) {
  for (const char* cash : {"cash", "savings", " Checking ", "DEPOSITORY"}) EXPECT_TRUE(is_cash_account_type(cash)) << cash;
  for (const char* debt : {"credit", "Loan", "mortgage", "line_of_credit "}) EXPECT_TRUE(is_debt_account_type(debt)) << debt;
  for (const char* neither : {"investment", "", "credit card", "check ing"}) {
    EXPECT_FALSE(is_cash_account_type(neither)) << neither;
    EXPECT_FALSE(is_debt_account_type(neither)) << neither;
  }
}

// The ledger balance is read when the available one is null or unreadable, not when it is
// negative: -25.10 with a ledger of 100 gives cash 0. Debt adds magnitudes, so -1500 and 200 make
// 1700, and the investment's 9000 is left out.
TEST(AccountTotals, BalancesByFamily) {
  // The balances are json parameters so that a row can pass text, null or a bare number; the bare
  // 12 below counts as unusable.
  const auto account = [](const char* type, json available, json ledger) {
    return json{{"type", type}, {"balance_available", available}, {"balance_ledger", ledger}};
  };
  struct Case {
    const char* name;
    std::vector<json> accounts;
    double cash;
    double debt;
  } cases[] = {
      {"a negative cash balance adds nothing", {account(" Checking ", "-25.10", "100")}, 0, 0},
      {"debt is counted whatever its sign",
       {account("credit", "-1500.00", nullptr), account("line_of_credit", "200", nullptr),
        account("investment", "9000", nullptr)},
       0, 1700},
      {"a null available balance reads the ledger", {account("savings", nullptr, "812.40")}, 812.40, 0},
      {"an unreadable available balance reads the ledger", {account("savings", "1,000", "5")}, 5, 0},
      {"both unusable give 0", {account("savings", "n/a", 12)}, 0, 0},
      {"no type counts nowhere", {json{{"balance_available", "50"}}}, 0, 0},
  };
  for (const Case& c : cases) {
    const AccountTotals totals = account_totals(c.accounts);
    EXPECT_DOUBLE_EQ(totals.cash, c.cash) << c.name;
    EXPECT_DOUBLE_EQ(totals.debt, c.debt) << c.name;
  }
}

json list_of(int n) {
  json out = json::array();
  for (int i = 0; i < n; ++i) out.push_back({{"i", i}});
  return out;
}

// The snapshot's lists are one item longer than their bounds of 12, 20 and 10, so a bound that is
// off by one shows. The eleven goals are cut to eight.
TEST(BuildPlanInput, BoundsAndOrder) {
  const json snapshot = {
      {"groups", {{"income_streams", list_of(13)}, {"recurring_charges", list_of(21)}, {"subscriptions", "none"}}},
      {"spending_categories", list_of(11)},
      {"totals", {{"monthly_income_total", 5000}, {"monthly_recurring_total", 2000.5}, {"variable_spend_total", "x"},
                  {"estimated_free_cash", 1500}, {"monthly_subscription_total", 40}}},
  };
  json goals = json::array();
  for (int i = 0; i < 11; ++i) goals.push_back({{"name", "g" + std::to_string(i)}});
  PlanRequest req = request(goals.dump(), "");
  // This makes 401 characters in 403 bytes, as each accented letter takes two in UTF-8. A cut at
  // 400 bytes would split the first of them and leave text that the json library refuses to dump.
  req.additional_context = std::string(399, 'a') + "\u00e9\u00e9";
  const json input = build_plan_input(snapshot, {.cash = 100, .debt = 7}, req);

  EXPECT_EQ(input["goals"].size(), 8u);
  EXPECT_EQ(input["income_streams"].size(), 12u);
  EXPECT_EQ(input["recurring_charges"].size(), 20u);
  EXPECT_EQ(input["subscriptions"], json::array()) << "not an array";
  EXPECT_EQ(input["spending_categories"].size(), 10u);
  EXPECT_EQ(input["retirement"], json::object()) << "a blank text";
  EXPECT_EQ(input["additional_context"], std::string(399, 'a') + "\u00e9") << "400 characters, not bytes";
  EXPECT_EQ(input["monthly_snapshot"].dump(),
            R"({"estimated_free_cash":1500.0,"income_total":5000.0,"recurring_total":2000.5,)"
            R"("subscription_total":40.0,"variable_spend_total":0.0})");
  EXPECT_EQ(input["accounts_summary"].dump(), R"({"cash_savings_total":100.0,"credit_debt_total":7.0})");
  const std::string text = input.dump();
  EXPECT_TRUE(text.starts_with(R"({"accounts_summary":{)")) << text.substr(0, 40);
  std::vector<std::string> keys;
  // Iteration follows the sorted keys, not the order of insertion, so equal input gives equal
  // prompt text.
  for (const auto& [key, value] : input.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"accounts_summary", "additional_context", "goals", "income_streams",
                                            "monthly_snapshot", "recurring_charges", "retirement", "risk_tolerance",
                                            "spending_categories", "subscriptions"}));

  // Goals that parse but are no array become an empty list. A retirement text of null stays null,
  // unlike the blank text above, which became an empty object.
  EXPECT_EQ(build_plan_input(snapshot, {}, request(R"({"name":"x"})", "null"))["goals"], json::array());
  EXPECT_TRUE(build_plan_input(snapshot, {}, request("[]", "null"))["retirement"].is_null()) << "null parses";
  EXPECT_EQ(build_plan_input(json::array(), {}, request("[]", "[]"))["income_streams"], json::array());
}

TEST(PlanCacheKeyText, JoinsEveryInputUnchanged) {
  PlanRequest req = {.risk_tolerance = " moderate ", .goals_json = "[ ]", .additional_context = "ctx",
                     .retirement_json = "{}"};
  // Spaces are kept, so " moderate " and "moderate" give different keys. The totals are rounded to
  // two decimals, 1234.567 to 1234.57, so differences that vanish in rounding share a key. The
  // last part comes from no argument: changing it changes the key of every request.
  EXPECT_EQ(plan_cache_key_text("tx", "rev", "intel", req, {.cash = 1234.567, .debt = 0}, "none", "none"),
            "tx|rev|intel| moderate |[ ]|{}|ctx|1234.57|0.00|none|none|v2-sign-aware");
}

TEST(PlanPrompts, Text) {
  const std::string prompt = build_plan_prompt(R"({"a":1})");
  EXPECT_TRUE(prompt.starts_with("You are Wexo, a CFP-style financial planning engine.\nReturn ONLY one valid JSON "
                                 "object. No markdown, no backticks, no preamble.\n\nIMPORTANT:\n"));
  // The data comes last and unaltered. It has no line break here, so the count below measures the
  // fixed text: 85 breaks separate 86 lines.
  EXPECT_TRUE(prompt.ends_with("9. Return valid JSON object only.\n\nINPUT DATA:\n{\"a\":1}"));
  EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 85) << "86 lines";
  EXPECT_NE(prompt.find("\n    { \"priority\": number, \"action\": \"string\", \"impact\": \"string\" }\n"),
            std::string::npos);
  EXPECT_NE(prompt.find("\n      \"on_track\": boolean\n    }\n  ],\n"), std::string::npos);
  EXPECT_EQ(build_retry_prompt("{}"),
            "Return only valid JSON with keys summary, monthly_savings_target, investment_allocation, action_items, "
            "debt_strategy, savings_plan, goal_funding, retirement_projection, risk_assessment. Use monthly_snapshot "
            "and accounts_summary as fixed truth. investment_allocation percents must sum to 100.\nData:\n{}");
}

// The cut runs from the first opening brace outside a string to the brace that balances it; braces
// inside strings do not count. In "say \"}\" now" the escaped quote keeps the string open, so its
// brace is skipped, while the two backslashes after c: are one escaped backslash and the next
// quote does close. A stray closing brace ends the search even though an object follows.
TEST(ExtractJsonObject, Replies) {
  struct Case {
    const char* name;
    std::string reply;
    std::optional<std::string> expected;
  } cases[] = {
      {"a whole object", "  {\"a\": 1}\n", "{\"a\": 1}"},
      {"prose and a fenced block", "Here is the plan:\n```json\n{\"a\": {\"b\": \"}\"}}\n```\nEnjoy!",
       "{\"a\": {\"b\": \"}\"}}"},
      {"an escaped quote inside a string", R"(x {"a": "say \"}\" now"} y)", R"({"a": "say \"}\" now"})"},
      {"an escaped backslash ends before the quote", R"({"a": "c:\\"} {"b": 2})", R"({"a": "c:\\"})"},
      {"an array of objects gives its first", R"([{"a":1},{"b":2}])", R"({"a":1})"},
      {"a brace inside a string before any object", R"("{" {"a":1})", R"({"a":1})"},
      {"a closing brace first", "} {\"a\": 1}", std::nullopt},
      {"ends inside a string", "{\"a\": \"open", std::nullopt},
      {"never closed", "{\"a\": {\"b\": 1}", std::nullopt},
      {"nothing", " \n ", std::nullopt},
      {"no object", "I cannot help with that.", std::nullopt},
      {"an object that does not parse is still cut", "so {not json} here", "{not json}"},
  };
  // Comparing whole optionals keeps "nothing found" apart from an object that was cut out but does
  // not parse.
  for (const Case& c : cases) EXPECT_EQ(extract_json_object_from_text(c.reply), c.expected) << c.name;
}

}  // namespace
}  // namespace wexo::teller::plan
