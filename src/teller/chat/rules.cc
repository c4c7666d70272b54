#include "teller/chat/rules.h"

#include <array>

#include "common/text.h"
#include "teller/chat/extraction.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

constexpr std::string_view kSavingPhrases[] = {
    "save money",         "saving money",   "cut cost",        "reduce spending", "wasting money",
    "better deal",        "savings tip",    "spending suggestion", "how to save", "money saving",
    "financial advice",   "spending advice", "insight",        "where can i cut", "better alternative",
    "cheaper option",     "optimize spending", "reduce bill",  "lower my bill",   "am i overpaying",
    "subscription audit", "find savings"};

// The seven words of "how much was spent" in rules 25 and 26.
constexpr std::string_view kMonthSpendWords[] = {"spend", "spent", "total", "expense", "much", "how much", "summary"};

ReportCall call_of(std::string_view handler) {
  ReportCall call;
  call.handler = std::string(handler);
  return call;
}

ReportCall merchant_search(std::string merchant, std::string_view q) {
  ReportCall call = call_of("merchant_search");
  call.merchant = std::move(merchant);
  call.period = query_period_hint(q);
  return call;
}

std::string_view period_of_week_phrase(std::string_view q) {
  if (contains(q, "last week")) return "last_week";
  if (contains(q, "this week")) return "this_week";
  if (contains(q, "7 days")) return "last_7_days";
  return "last_3_days";
}

using Rule = std::optional<RuleDecision> (*)(std::string_view q);

// The rules in their order; each gives its decision when it holds.
constexpr std::array<Rule, 30> kRules = {
    // 1: saving advice
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, kSavingPhrases)) return InsightsMarker{};
      return std::nullopt;
    },
    // 2
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"duplicate", "double charge", "charged twice", "same charge"})) return call_of("duplicate_charges");
      return std::nullopt;
    },
    // 3
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (contains(q, "refund") || contains(q, "got back") || (contains(q, "credit") && !contains(q, "credit card"))) {
        return call_of("refunds");
      }
      return std::nullopt;
    },
    // 4
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (contains(q, "subscription") || (contains(q, "recurring") && !contains(q, "bill"))) {
        return call_of("subscriptions");
      }
      return std::nullopt;
    },
    // 5
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (contains(q, "today") && has_any(q, {"spend", "expense", "transaction", "money", "purchase", "buy", "bought",
                                              "paid", "charge"})) {
        return call_of("today_spending");
      }
      return std::nullopt;
    },
    // 6: the same words as rule 5 but "paid"
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (contains(q, "yesterday") &&
          has_any(q, {"spend", "expense", "transaction", "money", "purchase", "buy", "bought", "charge"})) {
        return call_of("yesterday_spending");
      }
      return std::nullopt;
    },
    // 7
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"this week", "last week", "7 days", "3 days"}) &&
          has_any(q, {"spend", "expense", "money", "much", "purchase", "transaction", "buy", "bought"})) {
        ReportCall call = call_of("period_spending");
        call.period = std::string(period_of_week_phrase(q));
        return call;
      }
      return std::nullopt;
    },
    // 8
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"past weekend", "this weekend", "last weekend", "on the weekend", "on weekends"}) &&
          has_any(q, {"spend", "expense", "money", "much", "purchase", "transaction"})) {
        ReportCall call = call_of("period_spending");
        call.period = "weekend";
        return call;
      }
      return std::nullopt;
    },
    // 9
    [](std::string_view q) -> std::optional<RuleDecision> {
      const bool weekday = contains(q, "weekday"), weekend = contains(q, "weekend");
      if ((weekday && weekend) || ((weekday || weekend) && has_any(q, {"compare", "vs", "more than", "versus"}))) {
        return call_of("weekday_vs_weekend");
      }
      return std::nullopt;
    },
    // 10
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"by account", "per account", "each account", "which account"}) ||
          (contains(q, "my account") && has_any(q, {"outflow", "most spend", "most activ", "largest"}))) {
        return call_of("spending_by_account");
      }
      return std::nullopt;
    },
    // 11
    [](std::string_view q) -> std::optional<RuleDecision> {
      if ((has_any(q, {"account", "balance"}) &&
           has_any(q, {"all", "total", "summary", "how many", "overview", "snapshot", "across", "combined"})) ||
          contains(q, "financial snapshot")) {
        return call_of("account_overview");
      }
      return std::nullopt;
    },
    // 12: a merchant that is not a one-word category keyword
    [](std::string_view q) -> std::optional<RuleDecision> {
      std::optional<std::string> merchant = extract_merchant(q);
      if (merchant && (!match_category_keyword(*merchant) || split_words(*merchant).size() >= 2)) {
        return merchant_search(std::move(*merchant), q);
      }
      return std::nullopt;
    },
    // 13
    [](std::string_view q) -> std::optional<RuleDecision> {
      std::optional<std::string> category = match_category_keyword(q);
      if (category && has_any(q, {"compare", "vs", "more", "less", "increase", "decrease", "changed"})) {
        ReportCall call = call_of("category_comparison");
        call.category = std::move(category);
        return call;
      }
      return std::nullopt;
    },
    // 14
    [](std::string_view q) -> std::optional<RuleDecision> {
      std::optional<std::string> category = match_category_keyword(q);
      if (category && has_any(q, {"spend", "spent", "month", "much", "how much", "total", "cost", "paid", "paying"})) {
        ReportCall call = call_of("category_spending");
        call.category = std::move(category);
        call.period = query_period_hint(q);
        return call;
      }
      return std::nullopt;
    },
    // 15
    [](std::string_view q) -> std::optional<RuleDecision> {
      if ((has_any(q, {"top", "rank", "highest"}) && has_any(q, {"categor", "spend"}) &&
           !has_any(q, {"summary", "complete", "income", "cash flow"})) ||
          (has_any(q, {"breakdown", "break down"}) && has_any(q, {"categor", "spend", "money"})) ||
          (contains(q, "where") && has_any(q, {"money go", "spend", "going"}))) {
        ReportCall call = call_of("category_breakdown");
        call.last_month = contains(q, "last month");
        return call;
      }
      return std::nullopt;
    },
    // 16
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"upcoming bill", "bills coming", "coming up", "bills due", "recurring bill", "monthly bill",
                      "fixed monthly"}) ||
          (contains(q, "bill") && has_any(q, {"upcoming", "due", "next", "coming"}))) {
        return call_of("recurring_bills");
      }
      return std::nullopt;
    },
    // 17
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"daily average", "average daily", "per day", "daily spending"}) ||
          (contains(q, "average") && contains(q, "daily"))) {
        return call_of("daily_average");
      }
      return std::nullopt;
    },
    // 18
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"cash flow", "net flow", "inflow"}) ||
          (contains(q, "income") && has_any(q, {"expense", "spending", "vs", "compare", "minus"})) ||
          (contains(q, "earn") && contains(q, "spend"))) {
        return call_of("cash_flow");
      }
      return std::nullopt;
    },
    // 19
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"income", "salary", "paycheck", "deposit", "earned"})) return call_of("income_summary");
      return std::nullopt;
    },
    // 20
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"small", "micro", "tiny", "little", "minor"}) && has_any(q, {"charge", "transaction", "purchase"})) {
        ReportCall call = call_of("small_charges");
        call.threshold = 5.0;
        return call;
      }
      return std::nullopt;
    },
    // 21
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"large", "big", "biggest", "largest", "expensive", "most expensive"}) &&
          has_any(q, {"purchase", "transaction", "charge", "expense"})) {
        ReportCall call = call_of("largest_purchases");
        call.all_time = contains(q, "all time");
        return call;
      }
      return std::nullopt;
    },
    // 22
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"top", "most"}) && has_any(q, {"merchant", "store", "vendor", "place", "where do i"})) {
        return call_of("top_merchants");
      }
      return std::nullopt;
    },
    // 23
    [](std::string_view q) -> std::optional<RuleDecision> {
      if ((has_any(q, {"compare", "comparison", "vs", "versus", "compared"}) &&
           has_any(q, {"month", "last month", "this month"})) ||
          (contains(q, "this month") && contains(q, "last month") && has_any(q, {"more", "less", "than", "change"}))) {
        return call_of("month_comparison");
      }
      return std::nullopt;
    },
    // 24
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (has_any(q, {"trend", "over time", "trajectory", "month over month", "3 months"})) {
        return call_of("spending_trend");
      }
      return std::nullopt;
    },
    // 25
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (contains(q, "last month") && has_any(q, kMonthSpendWords)) return call_of("last_month_spending");
      return std::nullopt;
    },
    // 26
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (contains(q, "this month") && has_any(q, kMonthSpendWords)) return call_of("this_month_spending");
      return std::nullopt;
    },
    // 27: any merchant, a one-word category keyword included
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (std::optional<std::string> merchant = extract_merchant(q)) return merchant_search(std::move(*merchant), q);
      return std::nullopt;
    },
    // 28: runs only when rule 27 found no merchant, which ends the stage otherwise
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (const auto threshold = extract_over_threshold(q)) {
        ReportCall call = call_of("search_transactions");
        call.threshold = threshold;
        return call;
      }
      return std::nullopt;
    },
    // 29
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (const auto threshold = extract_under_threshold(q)) {
        ReportCall call = call_of("small_charges");
        call.threshold = threshold;
        return call;
      }
      return std::nullopt;
    },
    // 30
    [](std::string_view q) -> std::optional<RuleDecision> {
      if (!has_any(q, {"find", "search", "look for"})) return std::nullopt;
      if (std::optional<std::string> term = extract_search_term(q)) {
        ReportCall call = call_of("search_transactions");
        call.keyword = std::move(term);
        return call;
      }
      return std::nullopt;
    },
};

}  // namespace

std::optional<RuleDecision> match_keyword_rule(std::string_view question) {
  for (const Rule rule : kRules) {
    if (std::optional<RuleDecision> decision = rule(question)) return decision;
  }
  return std::nullopt;
}

std::optional<std::string> try_keyword_match(std::string_view question, const Transactions& txs,
                                             const ReportClock& clock) {
  const std::optional<RuleDecision> decision = match_keyword_rule(question);
  if (!decision) return std::nullopt;
  if (std::holds_alternative<InsightsMarker>(*decision)) return std::string(kInsightsMarker);
  return run_report(std::get<ReportCall>(*decision), txs, clock);
}

}  // namespace wexo::teller::chat
