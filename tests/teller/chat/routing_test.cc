// Which report a question reaches: the keyword rules, the fuzzy intent
// match, the dispatch of a handler id with parameters, and the reading of
// the classifier's reply.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "common/money.h"
#include "teller/chat/chat_fixture.h"
#include "teller/chat/classifier.h"
#include "teller/chat/dispatch.h"
#include "teller/chat/fuzzy.h"
#include "teller/chat/rules.h"

namespace wexo::teller::chat {
namespace {

// "handler key=value ..." for the arguments that are set.
std::string describe(const ReportCall& call) {
  // The parts follow in a fixed order, whatever order the question or the JSON had. Expected
  // routes must keep it: period comes before category and merchant, as in "merchant_search
  // period=last_month merchant=uber".
  std::string out = call.handler;
  // The period is printed as stored, so "last month" and "last_month" count as different routes.
  if (call.period) out += " period=" + *call.period;
  if (call.category) out += " category=" + *call.category;
  // Tests whether the value is set, not whether it has content. A merchant set to an empty string
  // prints "merchant=", which the dispatch table relies on for its default.
  if (call.merchant) out += " merchant=" + *call.merchant;
  if (call.keyword) out += " keyword=" + *call.keyword;
  // Two decimals give one spelling per amount: 5 prints as 5.00 and 5.5 as 5.50.
  if (call.threshold) out += " threshold=" + format_fixed(*call.threshold, 2);
  // The two flags appear only when true, so a route without the word also asserts that the flag is
  // off.
  if (call.last_month) out += " last_month";
  if (call.all_time) out += " all_time";
  return out;
}

// Adds the two outcomes a plain call lacks: no decision at all, and the marker for questions that
// go to insights instead of a report.
std::string describe(const std::optional<RuleDecision>& decision) {
  if (!decision) return "none";
  // The marker must be ruled out first, because std::get throws when the variant holds the other
  // alternative.
  if (std::holds_alternative<InsightsMarker>(*decision)) return "__insights__";
  return describe(std::get<ReportCall>(*decision));
}

// Uses the same "none" as the overload above, so the keyword, fuzzy and dispatch tables share one
// notation.
std::string describe(const std::optional<ReportCall>& call) { return call ? describe(*call) : "none"; }

// One row for both the keyword table and the fuzzy table, which lets the same question be checked
// against the two matchers.
struct RouteCase {
  const char* question;  // as the engine passes it: trimmed and lower-cased
  // Written in the notation of describe, and compared as a whole string: an unexpected extra
  // argument fails the row just as a wrong handler does.
  const char* route;
};

// The rules turn month names into periods by the clock, so these tests run under the shared time
// zone fixture.
class ChatKeywordRules : public testing::ChatTimeZone {};

// Many rows pin the order of the rules, since one question can hold the words of several.
// Neighbouring rows differ by a word or two and must part ways: "how can i save money?" asks for
// insights, while "how much did i save this month" asks for cash flow. When a rule is moved or
// widened, the rows that change show which questions it takes over.
TEST_F(ChatKeywordRules, RouteQuestions) {
  // The ledger is an input to routing, not only to reports. "spend on uber" becomes a merchant
  // search because the ledger has that merchant, while "spend on lyft" falls back to the
  // Transportation category.
  const Transactions txs = testing::chat_ledger();
  // The clock stands in March, so "in february" becomes last_month and "in march" this_month.
  // January lies further back than either period reaches, and a question about it goes to the
  // spending trend.
  const ReportClock clock = testing::chat_clock();
  // A route of "none" means that the keyword rules leave the question alone. The bare word
  // "groceries" is such a case here, and the fuzzy table below expects the category for it.
  const RouteCase cases[] = {
      {"any duplicate charges?", "duplicate_charges"},
      {"how can i save money?", "__insights__"},
      {"how can i save money on subscriptions", "__insights__"},  // saving advice before subscriptions
      {"am i overpaying for insurance", "__insights__"},
      {"credit card payments", "none"},
      {"i got a credit", "refunds"},
      {"show my refunds", "refunds"},
      {"show my subscriptions", "subscriptions"},
      {"recurring bills", "recurring_bills"},  // subscriptions leave out "bill"
      {"what did i spend today?", "today_spending"},
      {"what did i buy today", "today_spending"},
      {"what did i pay yesterday", "yesterday_spending"},
      {"yesterday's purchases", "yesterday_spending"},
      {"spending last week", "period_spending period=last_week"},
      {"spending in the past 3 days", "period_spending period=last_3_days"},
      {"money spent in the last 7 days", "period_spending period=last_7_days"},
      {"how much did i spend on the weekend", "period_spending period=weekend"},
      {"money spent this weekend", "period_spending period=weekend"},  // not the week that "this week" begins
      {"spending last weekend", "period_spending period=weekend"},
      {"weekend spending", "period_spending period=weekend"},
      {"what did i spend on saturday?", "period_spending period=weekend"},
      {"what did i spend on tuesday", "period_spending period=last_7_days"},
      {"spending over the past week", "period_spending period=last_7_days"},
      {"weekday vs weekend spending", "weekday_vs_weekend"},
      {"compare weekend spending", "weekday_vs_weekend"},
      {"do i spend more than usual on weekends", "weekday_vs_weekend"},
      {"do i spend more on weekends or weekdays?", "weekday_vs_weekend"},  // before the weekend list
      {"do i spend more on fridays?", "weekday_vs_weekend"},
      {"spending by account", "spending_by_account"},
      {"which of my accounts has the largest outflow", "spending_by_account"},
      {"account balance overview", "account_overview"},
      {"financial snapshot", "account_overview"},
      {"how much did i spend at costco", "merchant_search merchant=costco"},
      {"transactions from starbucks", "merchant_search merchant=starbucks"},
      {"how much did i spend at whole foods this month?", "merchant_search period=this_month merchant=whole foods"},
      {"spent at gas station last month", "merchant_search period=last_month merchant=gas station"},
      {"how much did i spend on uber last month?", "merchant_search period=last_month merchant=uber"},
      {"how much did i spend on netflix in february", "merchant_search period=last_month merchant=netflix"},
      {"how much did i spend on saturday", "period_spending period=weekend"},  // a weekday is no merchant
      {"spend on lyft", "category_spending category=Transportation"},  // a brand the person never paid
      {"how much did i spend at restaurants last month", "category_spending period=last_month category=Food & Dining"},
      {"how much did i spend on groceries in february", "category_spending period=last_month category=Groceries"},
      {"how much on food in march?", "category_spending period=this_month category=Food & Dining"},
      {"how much on resturants", "category_spending category=Food & Dining"},  // mended spelling
      {"how much did i spend on food", "category_spending category=Food & Dining"},
      {"how much did i spend on food this month", "category_spending period=this_month category=Food & Dining"},
      {"how much on dining this month?", "category_spending period=this_month category=Food & Dining"},
      {"am i spending more on gas?", "category_comparison category=Transportation"},
      {"top spending categories", "category_breakdown"},
      {"top spending categories last month", "category_breakdown last_month"},
      {"show my spending by category", "category_breakdown"},
      {"what categories do i spend the most on?", "category_breakdown"},
      {"where does my money go", "category_breakdown"},
      {"upcoming bills", "recurring_bills"},
      {"daily average", "daily_average"},
      {"cash flow this month", "cash_flow"},
      {"income vs expenses", "cash_flow"},
      {"show my income", "income_summary"},
      {"how much did i earn this month?", "income_summary"},
      {"when did i get paid?", "income_summary"},
      {"what's my savings rate?", "cash_flow"},
      {"how much did i save this month", "cash_flow"},
      {"did i get any money back?", "refunds"},
      {"how much money do i have?", "account_overview"},
      {"how much did i spend in february?", "last_month_spending"},
      {"how much did i spend in january?", "spending_trend"},
      {"what did i spent today", "today_spending"},
      {"stop the small charges", "small_charges threshold=5.00"},
      {"largest purchases", "largest_purchases"},
      {"biggest purchases of all time", "largest_purchases all_time"},
      {"top merchants", "top_merchants"},
      {"stop at the store", "top_merchants"},  // "top" inside "stop", "the store" is no merchant
      {"compare this month vs last month", "month_comparison"},
      {"spending trend", "spending_trend"},
      {"what did i spend last month", "last_month_spending"},
      {"how much did i spend this month?", "this_month_spending"},
      {"transactions from uber", "merchant_search merchant=uber"},  // a brand keyword that names a stored merchant
      {"transactions over $100", "search_transactions threshold=100.00"},
      {"charges under $5.50", "small_charges threshold=5.50"},
      {"find netflix", "search_transactions keyword=netflix"},
      {"find my transactions", "none"},
      {"groceries", "none"},
      {"hello there", "none"},
  };
  // EXPECT keeps the loop going, so one run lists all the questions that a changed rule sends
  // elsewhere.
  for (const RouteCase& c : cases) {
    EXPECT_EQ(describe(match_keyword_rule(c.question, txs, clock)), c.route) << c.question;
  }
}

// Month names occur in these questions too, so the same time zone fixture applies.
class ChatFuzzyMatch : public testing::ChatTimeZone {};

// Covers misspelt words and the limits that keep short words from matching by chance. "balanse" is
// one edit from "balance" and matches; "gaz" is one edit from "gas" and still gives none, as three
// letters leave too little to go on.
TEST_F(ChatFuzzyMatch, RouteQuestions) {
  // Needed for the merchant step, which compares words of the question with merchants in the
  // ledger.
  const Transactions txs = testing::chat_ledger();
  // The merchant is passed on as typed, "starbuks" and not a corrected name, so the merchant
  // search has to tolerate the spelling as well. In the last row "catagoriez" is two edits from
  // "categories" and "balanse" one from "balance", yet the earlier word wins: position in the
  // question outranks closeness.
  const RouteCase cases[] = {
      {"how much did i spend starbuks", "merchant_search merchant=starbuks"},
      {"how much did i spend starbuks last month", "merchant_search period=last_month merchant=starbuks"},
      {"starbuks", "none"},  // no trigger phrase: the merchant step does not run
      {"subscriptons", "subscriptions"},
      {"balanse", "account_overview"},
      {"catagories", "category_breakdown"},
      {"helth", "category_spending category=Health & Wellness"},
      {"groceries", "category_spending category=Groceries"},  // spelt exactly like its row
      {"cashflow", "cash_flow"},
      {"what did i spend", "none"},  // "spend" is two edits from "trend": too far for five letters
      {"find it", "none"},           // nor "find" from "food"
      {"how much money do i have?", "none"},  // no word of it names a merchant
      {"when did i get paid?", "none"},
      {"weekend spending", "none"},
      {"how much did i pay starbuks?", "merchant_search merchant=starbuks"},
      {"netflix charges in february", "merchant_search period=last_month merchant=netflix"},
      {"gaz", "none"},
      {"refnd please trend", "refunds"},  // the first word with a row decides
      {"catagoriez balanse", "category_breakdown"},  // distance 2 decides before a later distance 1
  };
  // Gives "in february" its meaning here as well: last_month.
  const ReportClock clock = testing::chat_clock();
  for (const RouteCase& c : cases) {
    EXPECT_EQ(describe(match_fuzzy_intent(c.question, txs, clock)), c.route) << c.question;
  }
}

// Checks the translation from id and JSON to a call without running a report, so it needs neither
// ledger nor clock nor the time zone fixture.
TEST(ChatDispatch, ParametersAndDefaults) {
  struct Case {
    // Labels a failure, because several rows share an id and differ only in their parameters.
    const char* name;
    const char* id;
    // A braced list of pairs with text keys becomes a JSON object, and nullptr becomes JSON null.
    // A real array has to be spelt json::array, as in the row that passes one.
    json params;
    // Here "none" means that the id was not recognised, which is different from a known id with
    // unusable parameters.
    const char* route;
  };
  // Ids must match exactly, including case and blanks. Parameters are treated more mildly: a value
  // of the wrong type counts as absent, so the category 7 gives "Food & Dining" and the threshold
  // "20" as text gives 5.00, while the number 20 gives 20.00. Period text is not normalised: for
  // the breakdown "last_month" and "last" set the flag, but "Last month" does not.
  const Case cases[] = {
      {"unknown id", "weather_report", json::object(), "none"},
      {"another case", "Today_Spending", json::object(), "none"},
      {"blanks", " today_spending", json::object(), "none"},
      {"no params", "today_spending", json::object(), "today_spending"},
      {"period default", "period_spending", json::object(), "period_spending period=last_7_days"},
      {"period", "period_spending", {{"period", "weekend"}}, "period_spending period=weekend"},
      {"category default", "category_spending", json::object(), "category_spending category=Food & Dining"},
      {"category of another type", "category_spending", {{"category", 7}}, "category_spending category=Food & Dining"},
      {"category and period", "category_spending", {{"category", "Travel"}, {"period", "last month"}},
       "category_spending period=last month category=Travel"},
      {"comparison default", "category_comparison", nullptr, "category_comparison category=Food & Dining"},
      {"merchant default", "merchant_search", json::object(), "merchant_search merchant="},
      {"threshold", "small_charges", {{"threshold", 20}}, "small_charges threshold=20.00"},
      {"threshold as text", "small_charges", {{"threshold", "20"}}, "small_charges threshold=5.00"},
      {"params null", "small_charges", nullptr, "small_charges threshold=5.00"},
      {"params an array", "small_charges", json::array({1}), "small_charges threshold=5.00"},
      {"merchant before keyword", "search_transactions", {{"merchant", "uber"}, {"keyword", "lyft"}},
       "search_transactions keyword=uber"},
      {"keyword", "search_transactions", {{"keyword", "lyft"}}, "search_transactions keyword=lyft"},
      {"amount only", "search_transactions", {{"threshold", 200}}, "search_transactions threshold=200.00"},
      {"neither", "search_transactions", json::object(), "search_transactions"},
      {"last_month", "category_breakdown", {{"period", "last_month"}}, "category_breakdown last_month"},
      {"last", "category_breakdown", {{"period", "last"}}, "category_breakdown last_month"},
      {"Last month", "category_breakdown", {{"period", "Last month"}}, "category_breakdown"},
      {"all_time", "largest_purchases", {{"period", "all_time"}}, "largest_purchases all_time"},
      {"overall", "largest_purchases", {{"period", "overall"}}, "largest_purchases all_time"},
      {"this month", "largest_purchases", {{"period", "this_month"}}, "largest_purchases"},
  };
  // The JSON is passed as it stands, so null and array parameters reach report_call itself and
  // must not make it throw.
  for (const Case& c : cases) EXPECT_EQ(describe(report_call(c.id, c.params)), c.route) << c.name;
}

// An id without a report must still give the user a readable answer rather than an error or an
// empty string.
TEST(ChatDispatch, UnknownIdAnswersTheShortText) {
  // An empty ledger and a default clock are enough, because the expected answer holds nothing
  // taken from either.
  const std::string answer = execute_handler("weather_report", json::object(), {}, ReportClock());
  EXPECT_EQ(answer,
            "I couldn't understand that question. Try asking about your spending, subscriptions, categories, "
            "income, or specific merchants.");
  // Pins the length apart from the text: 96 bytes in the first literal and 30 in the second.
  EXPECT_EQ(answer.size(), 126u);
}

// Checks both ends of the prompt word for word and the total length, which together cover the
// middle without repeating it.
TEST(ChatClassifier, PromptIsTheFixedTextAndTheQuestion) {
  const std::string prompt = classifier_prompt("How much at Costco?");
  // 1117 bytes are fixed text and 19 are the question, 1136 in all. Part of the handler list is
  // not spelt out below, so a handler added there or dropped shows up in this sum. A deliberate
  // change to the prompt needs a new first number.
  ASSERT_EQ(prompt.size(), 1117u + 19u);
  // The instruction to answer with JSON alone must come first, followed directly by the handler
  // list.
  EXPECT_TRUE(prompt.starts_with("You are a query classifier. Given a user's banking question, respond with ONLY a "
                                 "JSON object. No explanation.\n\nHandlers:\ntoday_spending, yesterday_spending, "));
  // The question stands last, with its capitals kept and nothing after it. The example replies use
  // the same shape that read_classification expects: a "handler" string and a "params" object.
  EXPECT_TRUE(prompt.ends_with("refunds, duplicate_charges\n\nRespond: "
                               "{\"handler\":\"<handler_id>\",\"params\":{\"category\":\"...\",\"merchant\":\"...\","
                               "\"period\":\"...\",\"threshold\":0}}\n\nOnly include relevant params. Examples:\n"
                               "- \"How much at Starbucks?\" -> "
                               "{\"handler\":\"merchant_search\",\"params\":{\"merchant\":\"starbucks\"}}\n"
                               "- \"Entertainment costs\" -> "
                               "{\"handler\":\"category_spending\",\"params\":{\"category\":\"Entertainment\"}}\n"
                               "- \"Show me charges over $200\" -> "
                               "{\"handler\":\"search_transactions\",\"params\":{\"threshold\":200}}\n"
                               "- \"Am I spending more on gas?\" -> "
                               "{\"handler\":\"category_comparison\",\"params\":{\"category\":\"Transportation\"}}\n"
                               "\nUser question: How much at Costco?"));
}

// The extraction does not report failure. When it finds no complete object it returns the trimmed
// reply, and the parser that reads the result is left to reject it.
TEST(ChatClassifier, ExtractsTheJsonObject) {
  struct Case {
    const char* reply;
    // The exact text expected, so blanks or code fences left around the object would fail the row.
    const char* object;
  };
  // Braces inside strings must not count. In the reply with "a}b" the first closing brace belongs
  // to the string, and the object ends at the second. In the next row the quote after x is
  // escaped, so the string is still open when the first closing brace comes. Where two braces open
  // and one closes, the depth never returns to zero and the whole trimmed reply comes back.
  const Case cases[] = {
      {"Here you go: {\"handler\":\"refunds\"} Hope this helps", "{\"handler\":\"refunds\"}"},
      {"```json\n{\"handler\":\"refunds\",\"params\":{}}\n```", "{\"handler\":\"refunds\",\"params\":{}}"},
      {"{\"handler\":\"a}b\"} and }", "{\"handler\":\"a}b\"}"},
      {"{\"handler\":\"x\\\"}\"}", "{\"handler\":\"x\\\"}\"}"},
      {"  {\"a\":{\"b\":1} never closed  ", "{\"a\":{\"b\":1}"},
      {"}{\"handler\":\"refunds\"", "}{\"handler\":\"refunds\""},
      {"  no json  ", "no json"},
  };
  for (const Case& c : cases) EXPECT_EQ(extract_json_from_response(c.reply), c.object) << c.reply;
}

// Takes replies through extraction, parsing and the check of the handler field, and separates text
// that does not parse from JSON of the wrong shape.
TEST(ChatClassifier, ReadsTheReply) {
  struct Case {
    const char* reply;
    const char* handler;  // nullptr: a failure
    // The expected parameters of a successful reading. Failing rows fill it with nullptr, which
    // the loop does not look at.
    json params;
    // Only a beginning, since the parser's own message may follow it. The default lets successful
    // rows leave it out.
    const char* error_start = "";
  };
  // The handler is passed on unjudged, so " Refunds " keeps its blanks and capital; whether such
  // an id exists is decided later, by report_call. Missing params become an empty object, while an
  // explicit null stays null, and the dispatch accepts both. A handler that is a number and a
  // reply that is an array give the same error as a missing field.
  const Case cases[] = {
      {R"({"handler":"merchant_search","params":{"merchant":"starbucks"}})", "merchant_search",
       {{"merchant", "starbucks"}}},
      {R"({"handler":"refunds"})", "refunds", json::object()},
      {R"({"handler":"small_charges","params":null})", "small_charges", nullptr},
      {"Sure!\n```json\n{\"handler\":\"cash_flow\"}\n```\nAnything else?", "cash_flow", json::object()},
      {R"({"handler":" Refunds "})", " Refunds ", json::object()},
      {R"({"handler": 5})", nullptr, nullptr, "LLM response missing 'handler' field"},
      {R"({"params":{}})", nullptr, nullptr, "LLM response missing 'handler' field"},
      {R"(["refunds"])", nullptr, nullptr, "LLM response missing 'handler' field"},
      {"not JSON", nullptr, nullptr, "Failed to parse LLM classification: "},
      {R"(}{"handler":"refunds")", nullptr, nullptr, "Failed to parse LLM classification: "},
  };
  for (const Case& c : cases) {
    const Result<Classification> read = read_classification(c.reply);
    // A null handler marks a row that must fail, and must be caught before the comparison further
    // down.
    if (!c.handler) {
      // ASSERT and not EXPECT, because the next line reads the error, which is there only after a
      // failure.
      ASSERT_FALSE(read.ok()) << c.reply;
      EXPECT_TRUE(read.error().starts_with(c.error_start)) << c.reply << ": " << read.error();
      // Skips the checks on the value, which a failed reading does not have.
      continue;
    }
    // Ends the test on a failure, since the lines below reach into the result.
    ASSERT_TRUE(read.ok()) << c.reply << ": " << read.error();
    EXPECT_EQ(read->handler, c.handler) << c.reply;
    // Compares JSON values and not their text, so null and an empty object are told apart but the
    // order of keys is not.
    EXPECT_EQ(read->params, c.params) << c.reply;
  }

  // The 100,000 opening brackets are matched by as many closing ones, so the text is well-formed
  // JSON and depth is the one reason to refuse it. A parser that called itself for each level
  // could exhaust the stack on such a reply and end the whole program.
  const std::string deep = R"({"handler":"refunds","params":)" + std::string(100'000, '[') +
                           std::string(100'000, ']') + "}";
  const Result<Classification> read = read_classification(deep);
  // The reading must come back as an ordinary error, so that a caller can handle it like any other
  // reply that does not parse.
  ASSERT_FALSE(read.ok());
  // Compares the full message, unlike the table above, so the limit of 256 is part of the
  // expectation: changing the limit means changing this line.
  EXPECT_EQ(read.error(), "Failed to parse LLM classification: nested deeper than 256 levels");
}

}  // namespace
}  // namespace wexo::teller::chat
