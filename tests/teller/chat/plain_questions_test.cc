// Plain questions as people type them, typos included, and the report each
// one should reach over a household's ledger with no model configured: the
// keyword rules, then the fuzzy intent match, else the help answer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

#include "common/text.h"
#include "teller/chat/chat_fixture.h"
#include "teller/chat/engine.h"
#include "teller/chat/fuzzy.h"
#include "teller/chat/household_ledger.h"
#include "teller/chat/rules.h"

namespace wexo::teller::chat {
namespace {

// Runs a table of typed questions through the two local stages and checks which report each one
// chooses, and with which argument, without producing the report text. The route function gives
// the decision, handler_of turns it into a name the table can hold, and reaches compares name and
// detail. The main test accepts a small share of misses, but is stricter for the reports that
// is_guarded names. A second test goes one step further and checks the finished subscription
// answer over the same ledger.
struct Question {
  const char* text;     // as typed
  const char* handler;  // "help" for the help answer, "__insights__" for the marker
  // Use "" and not a null pointer when there is no argument, because reaches builds a std::string
  // from it.
  const char* detail;   // the argument that must come with it, "" for none (see reaches)
};

// The route of `text` through the two local stages, as the engine takes it.
std::optional<RuleDecision> route(std::string_view text, const Transactions& txs, const ReportClock& clock) {
  // Both stages get the trimmed, lowered text, so the table can keep capitals as people type them.
  // For the same reason merchant details in the table are in lower case.
  const std::string q = unicode_lower(trim(text));
  // The order matters: the fuzzy match is tried only when no keyword rule takes the question. A
  // new rule that is too broad therefore hides the fuzzy stage, and a misspelled question can
  // change its report without any change to the fuzzy code.
  if (auto decision = match_keyword_rule(q, txs, clock)) return decision;
  // The fuzzy stage yields a plain report call, wrapped here so that both stages return the same
  // type.
  if (auto call = match_fuzzy_intent(q, txs, clock)) return RuleDecision(*call);
  // No model is asked, so an empty result stands for the help answer.
  return std::nullopt;
}

std::string handler_of(const std::optional<RuleDecision>& decision) {
  // "help" is this test's own word for an empty decision; the table uses the same word in its
  // handler column.
  if (!decision) return "help";
  // The marker is not a report call and has no handler field, so its text takes the place of a
  // name. The alternative must be tested before the std::get below, which throws when the variant
  // holds the other type.
  if (std::holds_alternative<InsightsMarker>(*decision)) return std::string(kInsightsMarker);
  return std::get<ReportCall>(*decision).handler;
}

// Whether `decision` is the report `q` asks for. The detail names the
// category (category reports), the period (period_spending), a word of the
// merchant (merchant_search), or "last_month" / "all_time" for the month
// or span a report covers; after a "|" the period of a category or
// merchant report.
bool reaches(const std::optional<RuleDecision>& decision, const Question& q) {
  // The name is compared first; the details below mean something only for the right report.
  if (handler_of(decision) != q.handler) return false;
  // The help answer and the marker carry no arguments, so the name settles them. Past this line
  // the decision does hold a report call, which the next line relies on.
  if (!decision || std::holds_alternative<InsightsMarker>(*decision)) return true;
  const ReportCall& call = std::get<ReportCall>(*decision);
  std::string detail = q.detail, period;
  // Splits "Food & Dining|last_month" into the detail "Food & Dining" and the period "last_month".
  // The period is copied before resize cuts it off. Without a bar the whole text is the detail and
  // the period stays empty.
  if (const auto bar = detail.find('|'); bar != std::string::npos) {
    period = detail.substr(bar + 1);
    detail.resize(bar);
  }
  const std::string handler = q.handler;
  if (handler == "category_spending" || handler == "category_comparison") {
    // The category must match in full, spelled as the ledger spells it, such as "Health &
    // Wellness".
    if (call.category != detail) return false;
  } else if (handler == "period_spending") {
    if (call.period != detail) return false;
  } else if (handler == "merchant_search") {
    // A part of the name is enough: "whole" accepts "whole foods". A misspelled name is expected
    // as typed, so the row for "starbuks" looks for that spelling and not for the corrected one.
    if (!call.merchant || call.merchant->find(detail) == std::string::npos) return false;
  } else if (handler == "category_breakdown") {
    // Checks both directions: a row with "last_month" needs the flag set, and a row with an empty
    // detail needs it clear. A breakdown of the wrong month fails either way.
    if (call.last_month != (detail == "last_month")) return false;
  } else if (handler == "largest_purchases") {
    // Works like the month flag above: an empty detail demands that the report does not cover all
    // time.
    if (call.all_time != (detail == "all_time")) return false;
  } else if (handler == "small_charges" || handler == "search_transactions") {
    // The threshold is cut to a whole number before it is compared, so 100.0 matches "100", and so
    // would 100.75. An empty detail skips the check, as for "find netflix", where no amount is
    // named. "small charges" names none either, yet its row expects 5, the amount used when the
    // question gives no other.
    if (!detail.empty() && (!call.threshold || std::to_string(static_cast<int>(*call.threshold)) != detail)) {
      return false;
    }
  }
  // Only last month is told apart here. A row without a period accepts this month, another period
  // or none, but not last month; "coffee spending last month" fails unless the call says
  // last_month. For category_comparison the period is not looked at, since that report sets two
  // months side by side.
  if (handler == "category_spending" || handler == "merchant_search") {
    if (period == "last_month" && call.period != "last_month") return false;
    if (period != "last_month" && call.period == "last_month") return false;
  }
  // Handlers without a branch above pass on their name alone. A detail written for one of them in
  // the table would have no effect until a branch reads it.
  return true;
}

// The reports about a category, a period, income or savings: for these a
// wrong report that looks like an answer misleads more than the help text.
bool is_guarded(std::string_view handler) {
  // Names are matched exactly, so a handler that is renamed elsewhere must be renamed here too, or
  // it quietly loses its stricter check. The views point at string literals, which last as long as
  // the program. Reports outside the set, such as month_comparison or spending_trend, count
  // towards the share of misses and nothing more.
  static const std::set<std::string_view> guarded = {"category_spending",   "category_comparison", "category_breakdown",
                                                     "today_spending",      "yesterday_spending",  "period_spending",
                                                     "this_month_spending", "last_month_spending", "income_summary",
                                                     "cash_flow",           "__insights__"};
  return guarded.contains(handler);
}

// The expected reports depend on the fixed moment, 18 March 2026: "in March" means this month, "in
// February" means last month, and "in January" is too far back for either and goes to the trend.
// Saturday and Sunday map to the weekend, while Monday maps to the last seven days. Moving the
// clock to another month means going through these rows again. Misspelled rows sit beside the
// correctly spelled ones of their group, so a miss shows whether the wording or the typo was the
// cause.
const Question kQuestions[] = {
    // today
    {"What did I spend today?", "today_spending", ""},
    {"How much have I spent today", "today_spending", ""},
    {"what did i buy today", "today_spending", ""},
    {"today's purchases", "today_spending", ""},
    {"Any transactions today?", "today_spending", ""},
    {"how much money did i spend today?", "today_spending", ""},
    {"what did i spent today", "today_spending", ""},
    {"What have I paid for today?", "today_spending", ""},
    {"what did i spnd today", "today_spending", ""},
    // yesterday
    {"What did I spend yesterday?", "yesterday_spending", ""},
    {"yesterday's transactions", "yesterday_spending", ""},
    {"How much did I spend yesterday", "yesterday_spending", ""},
    {"what did i buy yesterday?", "yesterday_spending", ""},
    {"What did I pay yesterday?", "yesterday_spending", ""},
    {"how much did i spent yesterday", "yesterday_spending", ""},
    {"purchases yesterday", "yesterday_spending", ""},
    // a recent period
    {"How much did I spend this week?", "period_spending", "this_week"},
    {"spending last week", "period_spending", "last_week"},
    {"what did i spend in the last 7 days", "period_spending", "last_7_days"},
    {"money spent in the past 3 days", "period_spending", "last_3_days"},
    {"How much did I spend over the weekend?", "period_spending", "weekend"},
    {"What did I spend on Saturday?", "period_spending", "weekend"},
    {"spending this past weekend", "period_spending", "weekend"},
    {"What did I buy last weekend", "period_spending", "weekend"},
    {"how much have i spent this week so far", "period_spending", "this_week"},
    {"What did I spend on Monday?", "period_spending", "last_7_days"},
    {"how much did i spend on sunday", "period_spending", "weekend"},
    // this month
    {"How much did I spend this month?", "this_month_spending", ""},
    {"this month's spending", "this_month_spending", ""},
    {"What's my total spending this month?", "this_month_spending", ""},
    {"how much have i spent so far this month", "this_month_spending", ""},
    {"How much money did I spend in March?", "this_month_spending", ""},
    {"what did i spend this mnth", "this_month_spending", ""},
    {"total expenses this month", "this_month_spending", ""},
    {"How much have I spent in total this month?", "this_month_spending", ""},
    {"what have i spent in march", "this_month_spending", ""},
    // last month
    {"What did I spend last month?", "last_month_spending", ""},
    {"how much did i spend last month", "last_month_spending", ""},
    {"Last month's total spending", "last_month_spending", ""},
    {"How much did I spend in February?", "last_month_spending", ""},
    {"summary of last month", "last_month_spending", ""},
    {"total expenses last month", "last_month_spending", ""},
    {"how much did i spedn last month", "last_month_spending", ""},
    {"what did i spend in febuary", "last_month_spending", ""},
    // this month against last
    {"Compare this month vs last month", "month_comparison", ""},
    {"Am I spending more this month than last month?", "month_comparison", ""},
    {"how does this month compare to last month", "month_comparison", ""},
    {"this month versus last month", "month_comparison", ""},
    {"Did I spend less this month than last month?", "month_comparison", ""},
    {"compare my spending to last month", "month_comparison", ""},
    {"month over month comparison", "month_comparison", ""},
    // trend
    {"Spending trend", "spending_trend", ""},
    {"Show me my spending trend", "spending_trend", ""},
    {"How has my spending changed over time?", "spending_trend", ""},
    {"spending over the last 3 months", "spending_trend", ""},
    {"what's the trend of my expenses", "spending_trend", ""},
    {"spending trnd", "spending_trend", ""},
    {"How much did I spend each month?", "spending_trend", ""},
    {"How much did I spend in January?", "spending_trend", ""},
    // categories, one month
    {"Top spending categories", "category_breakdown", ""},
    {"What categories do I spend the most on?", "category_breakdown", ""},
    {"Show my spending by category", "category_breakdown", ""},
    {"where does my money go", "category_breakdown", ""},
    {"spending breakdown", "category_breakdown", ""},
    {"Break down my spending by category last month", "category_breakdown", "last_month"},
    {"which category do I spend the most on", "category_breakdown", ""},
    {"categories", "category_breakdown", ""},
    {"catagories", "category_breakdown", ""},
    {"spending by category this month", "category_breakdown", ""},
    {"where did my money go last month", "category_breakdown", "last_month"},
    {"what are my biggest spending categories", "category_breakdown", ""},
    // one category
    {"How much did I spend on groceries this month?", "category_spending", "Groceries"},
    {"How much on dining this month?", "category_spending", "Food & Dining"},
    {"How much did I spend at restaurants last month?", "category_spending", "Food & Dining|last_month"},
    {"restaurant spending", "category_spending", "Food & Dining"},
    {"What did I spend on coffee?", "category_spending", "Coffee & Cafes"},
    {"how much did i spend on gas last month", "category_spending", "Transportation|last_month"},
    {"How much do I spend on entertainment?", "category_spending", "Entertainment"},
    {"Show my grocery spending", "category_spending", "Groceries"},
    {"How much did I spend on groceries in February?", "category_spending", "Groceries|last_month"},
    {"shopping this month", "category_spending", "Shopping"},
    {"how much on resturants", "category_spending", "Food & Dining"},
    {"How much have I spent on travel?", "category_spending", "Travel"},
    {"utilities this month", "category_spending", "Utilities"},
    {"What do I spend on transportation?", "category_spending", "Transportation"},
    {"how much for gym memberships", "category_spending", "Health & Wellness"},
    {"How much did I pay for insurance?", "category_spending", "Insurance"},
    {"groceries", "category_spending", "Groceries"},
    {"How much did I spend on food in March?", "category_spending", "Food & Dining"},
    {"coffee spending last month", "category_spending", "Coffee & Cafes|last_month"},
    {"how much did i spend on grocries", "category_spending", "Groceries"},
    {"how much did i spend on restaurants", "category_spending", "Food & Dining"},
    {"how much do i spend on utilities", "category_spending", "Utilities"},
    {"How much did I spend on coffee shops?", "category_spending", "Coffee & Cafes"},
    {"how much did i spend on entertainmnt last month", "category_spending", "Entertainment|last_month"},
    // one category, this month against last
    {"Am I spending more on gas?", "category_comparison", "Transportation"},
    {"Did I spend more on dining this month than last month?", "category_comparison", "Food & Dining"},
    {"compare my grocery spending", "category_comparison", "Groceries"},
    {"has my coffee spending increased?", "category_comparison", "Coffee & Cafes"},
    {"Am I spending less on shopping?", "category_comparison", "Shopping"},
    // one merchant
    {"How much did I spend at Starbucks?", "merchant_search", "starbucks"},
    {"Transactions from Starbucks", "merchant_search", "starbucks"},
    {"How much did I spend on Uber last month?", "merchant_search", "uber|last_month"},
    {"how much at whole foods this month?", "merchant_search", "whole"},
    {"show me netflix charges", "merchant_search", "netflix"},
    {"What did I spend at Olive Garden?", "merchant_search", "olive"},
    {"how much have i spent at starbuks", "merchant_search", "starbuks"},
    {"Spotify charges", "merchant_search", "spotify"},
    {"how much did i spend at amazon", "merchant_search", "amazon"},
    {"how much did i spend on amazon last month", "merchant_search", "amazon|last_month"},
    {"what did i pay shell this month", "merchant_search", "shell"},
    {"how much have I spent at whole foods", "merchant_search", "whole"},
    {"how much did i spend on uber", "merchant_search", "uber"},
    {"charges from netflix", "merchant_search", "netflix"},
    // merchants ranked
    {"Top merchants", "top_merchants", ""},
    {"Where do I shop the most?", "top_merchants", ""},
    {"which stores do i spend the most at", "top_merchants", ""},
    {"my top vendors", "top_merchants", ""},
    {"most visited merchants", "top_merchants", ""},
    {"top merchnats", "top_merchants", ""},
    // subscriptions
    {"Show my subscriptions", "subscriptions", ""},
    {"what subscriptions do i have", "subscriptions", ""},
    {"recurring charges", "subscriptions", ""},
    {"list my recurring payments", "subscriptions", ""},
    {"subscriptons", "subscriptions", ""},
    {"how much do i pay for subscriptions", "subscriptions", ""},
    {"monthly subscriptions", "subscriptions", ""},
    // bills
    {"Upcoming bills", "recurring_bills", ""},
    {"recurring bills", "recurring_bills", ""},
    {"What bills are due?", "recurring_bills", ""},
    {"show my bills", "recurring_bills", ""},
    {"monthly bills", "recurring_bills", ""},
    {"what are my fixed monthly expenses", "recurring_bills", ""},
    // daily average
    {"daily average", "daily_average", ""},
    {"What's my average daily spending?", "daily_average", ""},
    {"how much do i spend per day", "daily_average", ""},
    {"average spending per day this month", "daily_average", ""},
    {"daily spending", "daily_average", ""},
    // weekdays against weekends
    {"Do I spend more on weekends or weekdays?", "weekday_vs_weekend", ""},
    {"weekday vs weekend spending", "weekday_vs_weekend", ""},
    {"compare weekend and weekday spending", "weekday_vs_weekend", ""},
    {"Do I spend more on weekends?", "weekday_vs_weekend", ""},
    {"weekend spending vs weekdays", "weekday_vs_weekend", ""},
    // accounts
    {"spending by account", "spending_by_account", ""},
    {"Which account do I spend the most from?", "spending_by_account", ""},
    {"how much did i spend per account", "spending_by_account", ""},
    {"Account overview", "account_overview", ""},
    {"What's my balance?", "account_overview", ""},
    {"Show all my accounts", "account_overview", ""},
    {"account summary", "account_overview", ""},
    {"How much money do I have?", "account_overview", ""},
    {"how many accounts do i have", "account_overview", ""},
    // income
    {"Show my income", "income_summary", ""},
    {"How much did I earn this month?", "income_summary", ""},
    {"When did I get paid?", "income_summary", ""},
    {"my paycheck", "income_summary", ""},
    {"salary this month", "income_summary", ""},
    {"How much money came in this month?", "income_summary", ""},
    {"deposits this month", "income_summary", ""},
    {"incme", "income_summary", ""},
    {"what's my income", "income_summary", ""},
    {"how much did i get paid last month", "income_summary", ""},
    // cash flow and savings
    {"Cash flow this month", "cash_flow", ""},
    {"income vs expenses", "cash_flow", ""},
    {"How much did I earn vs spend?", "cash_flow", ""},
    {"What's my savings rate?", "cash_flow", ""},
    {"How much did I save this month?", "cash_flow", ""},
    {"net cash flow", "cash_flow", ""},
    {"How much am I saving?", "cash_flow", ""},
    {"cashflow", "cash_flow", ""},
    {"money in vs money out", "cash_flow", ""},
    // small and large
    {"small charges", "small_charges", "5"},
    {"show tiny transactions", "small_charges", "5"},
    {"charges under $10", "small_charges", "10"},
    {"purchases below $5", "small_charges", "5"},
    {"Largest purchases", "largest_purchases", ""},
    {"What was my biggest expense this month?", "largest_purchases", ""},
    {"most expensive purchases", "largest_purchases", ""},
    {"biggest transactions of all time", "largest_purchases", "all_time"},
    {"big purchases", "largest_purchases", ""},
    // searches
    {"transactions over $100", "search_transactions", "100"},
    {"find netflix", "search_transactions", ""},
    {"search for spotify", "search_transactions", ""},
    {"show me charges above $500", "search_transactions", "500"},
    {"purchases more than $50", "search_transactions", "50"},
    // refunds
    {"show my refunds", "refunds", ""},
    {"any refunds?", "refunds", ""},
    {"Did I get any money back?", "refunds", ""},
    {"refunds this month", "refunds", ""},
    {"refnds", "refunds", ""},
    // duplicates
    {"Any duplicate charges?", "duplicate_charges", ""},
    {"was i charged twice", "duplicate_charges", ""},
    {"double charges", "duplicate_charges", ""},
    {"duplicate transactions", "duplicate_charges", ""},
    {"duplcate charges", "duplicate_charges", ""},
    // saving advice
    {"How can I save money?", "__insights__", ""},
    {"tips to cut costs", "__insights__", ""},
    {"any savings tips", "__insights__", ""},
    {"where can I cut back", "__insights__", ""},
    {"how can i spend less", "__insights__", ""},
    // beyond the chat
    {"hello", "help", ""},
    {"what's the weather like", "help", ""},
    {"tell me a joke", "help", ""},
};

// Needs the time zone but no store: the ledger is passed straight to the stages.
class ChatPlainQuestions : public testing::ChatTimeZone {};

TEST_F(ChatPlainQuestions, ReachTheReportThePersonMeant) {
  const Transactions txs = testing::household_ledger();
  const ReportClock clock = testing::chat_clock();
  std::size_t reached = 0, total = 0;
  // Gathers the misses in one text, so a single run shows them all instead of stopping at the
  // first.
  std::string missed;
  for (const Question& q : kQuestions) {
    ++total;
    // The stages also receive the ledger and the clock, so a question is judged together with the
    // rows and the date, not by its wording alone.
    const std::optional<RuleDecision> decision = route(q.text, txs, clock);
    if (reaches(decision, q)) {
      ++reached;
      continue;
    }
    // Holds the name without the argument. A miss that shows the same name as wanted and got
    // therefore has the right report with a wrong detail, for example another category.
    const std::string got = handler_of(decision);
    missed += std::string("\n  ") + q.text + ": wanted " + q.handler + " " + q.detail + ", got " + got;
    // A question about a category, a period, income or savings gets its
    // report or the help text, never another report that looks like an answer.
    if (is_guarded(q.handler)) {
      // For these handlers a miss is accepted only as the help answer. The right report with a
      // wrong category or month fails as well, because its name is not "help". The check does not
      // stop the loop, so later questions still run.
      EXPECT_EQ(got, "help") << q.text << " took a wrong report";
    }
  }
  // Keeps the percentage below meaningful: a table cut down to a few easy questions would reach 95
  // percent without showing much.
  ASSERT_GE(total, 150u);
  // Printed on success too, so that misses within the accepted share remain visible in the test
  // output.
  std::printf("plain questions: %zu of %zu reach the report meant%s\n", reached, total, missed.c_str());
  // Multiplying both sides avoids the rounding of an integer division: of 200 questions, 190 are
  // enough (19000 against 19000) and 189 are not. Guarded questions that end in the help text
  // count as misses here as well.
  EXPECT_GE(reached * 100, total * 95) << reached << " of " << total << missed;
}

// Subscriptions are the services charged at a regular cadence; rent, the
// utility, insurance and everyday shopping are not.
TEST_F(ChatPlainQuestions, SubscriptionsListOnlyRegularServices) {
  // The question, rows and clock go directly into answer_question, so this test needs neither a
  // store nor a model.
  const std::string answer =
      answer_question("Show my subscriptions", testing::household_ledger(), testing::chat_clock());
  EXPECT_TRUE(answer.starts_with("**Recurring Subscriptions**\n")) << answer;
  // These three cost the same amount each month on a fixed day. The gym and Netflix occur six
  // times, Spotify five, because its March charge would fall on the 20th, after the ledger ends.
  // The backslash belongs to the expected text: the dot in the name is escaped for Markdown.
  for (const char* service :
       {"| PLANET FITNESS | $24.99 |", "| NETFLIX\\.COM | $15.49 |", "| SPOTIFY USA | $10.99 |"}) {
    EXPECT_NE(answer.find(service), std::string::npos) << service << "\n" << answer;
  }
  // Repetition alone is not enough to be listed. Rent and insurance are also monthly with a fixed
  // amount, the utility bill is monthly with a rising one, and the coffee has a fixed price but
  // comes several times a month.
  for (const char* other :
       {"RENT", "CON EDISON", "GEICO", "OLIVE GARDEN", "WHOLE FOODS", "STARBUCKS", "SHELL", "AMAZON"}) {
    // Searches the whole answer, so one of these names fails the test wherever it appears, not
    // just in a table row.
    EXPECT_EQ(answer.find(other), std::string::npos) << other << "\n" << answer;
  }
  // The count catches what the list above does not name: if UBER TRIP or PARKSIDE DELI were taken
  // for a service, the total would no longer be three.
  EXPECT_TRUE(answer.ends_with("(3 subscriptions)")) << answer;
}

}  // namespace
}  // namespace wexo::teller::chat
