/*
 * Routes a question by walking a table of small tests, most of them on substrings, that return
 * either a decision or nothing. match_keyword_rule builds what they read (the mended question, the
 * merchants of the transactions, the clock) and stops at the first decision; try_keyword_match
 * turns that decision into the marker text or a finished report. The tests overlap widely, so a
 * rule's place in the table is part of its meaning: moving a rule, or adding a word to a shared
 * list, can change the answer to questions that another rule took before.
 */
#include "teller/chat/rules.h"

#include <algorithm>
#include <array>
#include <span>

#include "common/text.h"
#include "teller/chat/extraction.h"
#include "teller/chat/question_words.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

// Matched as substrings, so "insight" also covers "insights". A bare "save" or "saving" is left
// out on purpose of order: the cash flow rule further down tests for those.
constexpr std::string_view kSavingPhrases[] = {
    "save money",         "saving money",   "cut cost",        "reduce spending", "wasting money",
    "better deal",        "savings tip",    "spending suggestion", "how to save", "money saving",
    "financial advice",   "spending advice", "insight",        "where can i cut", "better alternative",
    "cheaper option",     "optimize spending", "reduce bill",  "lower my bill",   "am i overpaying",
    "subscription audit", "find savings", "can i spend less", "to spend less", "help me save", "ways to save", "how do i save",
    "how can i save"};

// The words of "how much was spent" in a month.
constexpr std::string_view kMonthSpendWords[] = {"spend", "spent", "total", "expense", "much", "how much", "summary"};

// Every field but the handler keeps its ReportCall default; a rule then sets just the fields that
// its report needs.
ReportCall call_of(std::string_view handler) {
  ReportCall call;
  call.handler = std::string(handler);
  return call;
}

// The last return is a fallback, not a test: it is right only because the caller has already found
// one of its week or day phrases and deals with "past week" itself. With both "last week" and
// "this week" in the question, "last_week" wins.
std::string_view period_of_week_phrase(std::string_view q) {
  if (contains(q, "last week")) return "last_week";
  if (contains(q, "this week")) return "this_week";
  if (contains(q, "7 days")) return "last_7_days";
  return "last_3_days";
}

// What a rule reads: the question with its misspellings mended, the
// transactions (whose merchants decide whether a word names one) and the
// clock (which decides which months "this month" and "last month" are).
struct Asked {
  // A view into the mended string, and below it two references: an Asked must not outlive the
  // locals of match_keyword_rule that it points to.
  std::string_view q;
  const KnownMerchants& merchants;
  const ReportClock& clock;
};

using Rule = std::optional<RuleDecision> (*)(const Asked& a);

// The word lists that several rules share.
constexpr std::string_view kTodayWords[] = {"spend", "spent", "expense", "transaction", "money", "purchase",
                                            "buy",   "bought", "paid", "pay", "charge", "much"};
// Narrower than kTodayWords: without "pay" and "charge", "charges this week" does not hold for the
// period rules and passes on to the later ones.
constexpr std::string_view kPeriodWords[] = {"spend", "spent", "expense", "money", "much", "purchase",
                                             "transaction", "buy", "bought", "paid"};
// "month" is enough on its own here, so a category keyword with "last month" needs no word of
// spending.
constexpr std::string_view kCategoryWords[] = {"spend", "spent", "month", "much", "how much", "total",
                                               "cost", "paid", "paying", "pay"};
// Turns a question about one side of the week into a comparison: "do i spend more on weekends"
// names only the weekend, but "more on" sends it to weekday_vs_weekend.
constexpr std::string_view kCompareWords[] = {"compare", "vs", "more than", "versus", "more on", "less on",
                                              "more at", "less at"};
// Kept apart from the weekend days because the rules answer the two differently: a weekday gives
// the last seven days, a Saturday or Sunday the weekend.
constexpr std::string_view kWeekdays[] = {"monday", "tuesday", "wednesday", "thursday", "friday"};
constexpr std::string_view kWeekendDays[] = {"saturday", "sunday"};

// Whether `q` holds `day` as a word of its own, and whether in the plural
// ("on fridays": a habit rather than one day).
struct DayNamed {
  // The flags are independent, and one question can set both. The period rules read `one`; the
  // weekday against weekend rule reads `plural`.
  bool one = false;
  bool plural = false;
};
DayNamed day_named(std::string_view q, std::span<const std::string_view> days) {
  DayNamed named;
  for (const std::string_view word : split_words(q)) {
    const std::string w = alphanumeric_lower(word);
    for (const std::string_view day : days) {
      if (w == day) named.one = true;
      // One character longer, the same start and a final "s" together admit exactly the day's name
      // plus "s", and no longer word that merely begins with it.
      if (w.size() == day.size() + 1 && w.starts_with(day) && w.back() == 's') named.plural = true;
    }
  }
  return named;
}

// The merchant text up to its first word of time or manner: "groceries in
// february" names "groceries", "uber for work" names "uber".
std::string without_time_words(std::string_view merchant) {
  // Compared with whole words, so "in" does not cut a name that only begins with those letters.
  static constexpr std::string_view kCuts[] = {"in",     "on",    "during", "for",   "this",  "last",
                                               "since",  "so",    "over",   "per",   "each",  "every",
                                               "past",   "before", "after", "today", "yesterday"};
  std::string kept;
  for (const std::string_view word : split_words(merchant)) {
    const std::string w = alphanumeric_lower(word);
    // Only the singular day cuts, so "tgi fridays" stays whole. The cleaned word is used for the
    // test alone; the word is kept as it was typed.
    const bool cut = std::find(std::begin(kCuts), std::end(kCuts), w) != std::end(kCuts) ||
                     named_month(w).has_value() || day_named(w, kWeekdays).one || day_named(w, kWeekendDays).one;
    // Stops for good rather than skipping one word: "uber eats last month" keeps "uber eats" and
    // drops all from "last" on. A text that begins with a cut word gives an empty string, which
    // merchant_named rejects.
    if (cut) break;
    if (!kept.empty()) kept += ' ';
    kept += word;
  }
  return kept;
}

// The first word of a question about spending that names a merchant of the
// person's transactions ("starbucks spending this month"), when no merchant
// phrase names one.
std::optional<std::string> merchant_word(const Asked& a) {
  // Without a word of spending, a stored merchant's name occurring in the question is not taken as
  // its subject.
  if (!has_any(a.q, {"spend", "spent", "how much", "charges", "paid", "purchases"})) return std::nullopt;
  for (const std::string_view word : split_words(a.q)) {
    std::string w = alphanumeric_lower(word);
    // The length is in bytes and is tested after cleaning. Category keywords are refused here even
    // when they name a stored merchant, which leaves them to the category rules. The cleaned,
    // lower-cased word is returned, not the typed one.
    if (w.size() >= 3 && !is_plain_word(w) && !match_category_keyword(w) && a.merchants.names(w)) return w;
  }
  return std::nullopt;
}

// The merchant that the question names after a merchant phrase, when it is
// one: it has a word that is not a plain word (a category, a month, a
// question word...), and it names a merchant of the person's transactions
// or follows a word of place ("at", "from", "by", "to"), which names a
// merchant even when none is stored. A single category keyword (a brand
// such as "uber") counts only with `keyword_allowed` or when it names a
// stored merchant.
std::optional<std::string> merchant_named(const Asked& a, bool keyword_allowed) {
  const std::optional<std::string> extracted = extract_merchant(a.q);
  // The fallback runs only when no phrase was extracted. A phrase that is extracted and then
  // rejected below ends in nothing, without a second try word by word.
  if (!extracted) return merchant_word(a);
  std::string merchant = without_time_words(*extracted);
  if (merchant.empty() || !has_name_word(merchant)) return std::nullopt;
  const bool known = a.merchants.names(merchant);
  // Looks for the shortened merchant text directly after the word of place, so it has to run after
  // without_time_words.
  const bool placed = has_any(a.q, {"at " + merchant, "from " + merchant, "by " + merchant, "to " + merchant});
  if (!known && !placed) return std::nullopt;
  const bool keyword = split_words(merchant).size() == 1 && match_category_keyword(merchant);
  // For "at uber" with no stored uber, and "uber" being a category keyword, the early merchant
  // rule gets nothing here and the category rules have their turn; the late rule passes
  // keyword_allowed and gets "uber". A stored merchant passes both times.
  if (keyword && !keyword_allowed && !known) return std::nullopt;
  return merchant;
}

// Shared by the early and the late merchant rule, so both build the same call and differ only in
// which merchants they accept.
ReportCall merchant_search(std::string merchant, const Asked& a) {
  ReportCall call = call_of("merchant_search");
  call.merchant = std::move(merchant);
  call.period = period_hint(a.q, a.clock);
  return call;
}

// The rules in their order; each gives its decision when it holds.
constexpr std::array<Rule, 32> kRules = {
    // saving advice
    [](const Asked& a) -> std::optional<RuleDecision> {
      // Has to come first: "subscription audit" would otherwise go to the subscriptions rule, and
      // "find savings" holds the "saving" of the cash flow rule.
      if (has_any(a.q, kSavingPhrases)) return InsightsMarker{};
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      // Ahead of the day rules, since "was i charged twice today" also holds "today" and "charge"
      // and would become today's spending.
      if (has_any(a.q, {"duplicate", "double charge", "charged twice", "same charge"})) {
        return call_of("duplicate_charges");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // "credit card" switches off only the bare "credit" test; "credit card refund" still holds
      // through "refund".
      if (has_any(q, {"refund", "got back", "get back", "money back"}) ||
          (contains(q, "credit") && !contains(q, "credit card"))) {
        return call_of("refunds");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // "recurring" together with "bill" is left for the recurring_bills rule further down, while
      // "subscription" decides here even beside "bill".
      if (contains(q, "subscription") || (contains(q, "recurring") && !contains(q, "bill"))) {
        return call_of("subscriptions");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      // The day alone is not enough: "today's balance" has no word of kTodayWords and goes on to
      // the account rules.
      if (contains(a.q, "today") && has_any(a.q, kTodayWords)) return call_of("today_spending");
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      // A question that names both days and a spending word never gets here, as the rule above has
      // already answered it with today.
      if (contains(a.q, "yesterday") && has_any(a.q, kTodayWords)) return call_of("yesterday_spending");
      return std::nullopt;
    },
    // weekdays against weekends, before either side's own list
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // "weekday" as a substring covers its plural too. Of the day names only the plural counts,
      // because a single "friday" asks about one day, which a later rule answers.
      const bool weekday = contains(q, "weekday") || day_named(q, kWeekdays).plural;
      const bool weekend = contains(q, "weekend") || day_named(q, kWeekendDays).plural;
      // Holds when both sides are named, or when one side stands with a word of comparison. Placed
      // after the weekend rule, "do i spend more on weekends" would report just the latest
      // weekend.
      if ((weekday && weekend) || ((weekday || weekend) && has_any(q, kCompareWords))) {
        return call_of("weekday_vs_weekend");
      }
      return std::nullopt;
    },
    // a recent week or a few days; "this weekend" is the weekend's
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // Needed because "this weekend" contains "this week" as a substring, and would otherwise
      // pass the test below.
      if (contains(q, "weekend")) return std::nullopt;
      if (has_any(q, {"this week", "last week", "past week", "7 days", "3 days"}) && has_any(q, kPeriodWords)) {
        ReportCall call = call_of("period_spending");
        // "past week" has to be caught here, since period_of_week_phrase does not know it and
        // would fall through to "last_3_days".
        call.period = contains(q, "past week") ? "last_7_days" : std::string(period_of_week_phrase(q));
        return call;
      }
      return std::nullopt;
    },
    // the latest weekend, or one day of it
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // Saturday and Sunday both give the whole weekend. The plural alone does not hold, as one
      // weekend does not answer a question about a habit.
      if ((contains(q, "weekend") || day_named(q, kWeekendDays).one) && has_any(q, kPeriodWords)) {
        ReportCall call = call_of("period_spending");
        call.period = "weekend";
        return call;
      }
      return std::nullopt;
    },
    // one weekday: the last seven days hold the latest one
    [](const Asked& a) -> std::optional<RuleDecision> {
      // "on fridays" passes on for the same reason: seven days hold just one Friday.
      if (day_named(a.q, kWeekdays).one && has_any(a.q, kPeriodWords)) {
        ReportCall call = call_of("period_spending");
        call.period = "last_7_days";
        return call;
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // Before the overview rule, because "total spending by account" also holds "account" and
      // "total", which that rule accepts.
      if (has_any(q, {"by account", "per account", "each account", "which account"}) ||
          (contains(q, "my account") && has_any(q, {"outflow", "most spend", "most activ", "largest"}))) {
        return call_of("spending_by_account");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // "account" needs a word of summary beside it; the phrases of the second list hold without
      // it.
      if ((contains(q, "account") &&
           has_any(q, {"all", "total", "summary", "how many", "overview", "snapshot", "across", "combined"})) ||
          has_any(q, {"balance", "financial snapshot", "money do i have", "net worth"})) {
        return call_of("account_overview");
      }
      return std::nullopt;
    },
    // a merchant that is not a category word, or a brand the person buys from
    [](const Asked& a) -> std::optional<RuleDecision> {
      // Ahead of the category rules, so a merchant that is named outright wins over a category
      // keyword elsewhere in the question.
      if (std::optional<std::string> merchant = merchant_named(a, /*keyword_allowed=*/false)) {
        return merchant_search(std::move(*merchant), a);
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      std::optional<std::string> category = match_category_keyword(a.q);
      // Before the plain category rule: a question with "spend more" satisfies the word lists of
      // both, and the comparison would never be reached the other way round. No period is set
      // here.
      if (category && has_any(a.q, {"compare", "vs", "more", "less", "increase", "decrease", "changed"})) {
        ReportCall call = call_of("category_comparison");
        call.category = std::move(category);
        return call;
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      std::optional<std::string> category = match_category_keyword(a.q);
      if (category && has_any(a.q, kCategoryWords)) {
        ReportCall call = call_of("category_spending");
        call.category = std::move(category);
        call.period = period_hint(a.q, a.clock);
        return call;
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // Four alternatives, and the words ruled out belong to the first alone: "top spending
      // categories summary" fails there but still holds through the final "categor", a stem that
      // fits both "category" and "categories".
      if ((has_any(q, {"top", "rank", "highest"}) && has_any(q, {"categor", "spend"}) &&
           !has_any(q, {"summary", "complete", "income", "cash flow"})) ||
          (has_any(q, {"breakdown", "break down"}) && has_any(q, {"categor", "spend", "money"})) ||
          (contains(q, "where") && has_any(q, {"money go", "spend", "going"})) || contains(q, "categor")) {
        ReportCall call = call_of("category_breakdown");
        // Only a hint of last month changes the report; every other hint leaves the flag false.
        call.last_month = period_hint(q, a.clock) == "last_month";
        return call;
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // Also receives the "recurring bill" questions that the subscriptions rule let pass. The
      // second half takes "bill" and a word of time in either order.
      if (has_any(q, {"upcoming bill", "bills coming", "coming up", "bills due", "recurring bill", "monthly bill",
                      "fixed monthly", "my bills"}) ||
          (contains(q, "bill") && has_any(q, {"upcoming", "due", "next", "coming"}))) {
        return call_of("recurring_bills");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // The second half catches the two words when they stand apart or in another order.
      if (has_any(q, {"daily average", "average daily", "per day", "daily spending"}) ||
          (contains(q, "average") && contains(q, "daily"))) {
        return call_of("daily_average");
      }
      return std::nullopt;
    },
    // money in against money out, and what was kept of it
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // Before the income rule, which would take "income vs expenses" on the word "income" alone.
      // "save" can be this broad because the requests for advice listed in kSavingPhrases were
      // taken by the first rule.
      if (has_any(q, {"cash flow", "cashflow", "net flow", "inflow", "savings rate", "money in vs", "money in and", "money out", "save",
                      "saving"}) ||
          (contains(q, "income") && has_any(q, {"expense", "spending", "vs", "compare", "minus"})) ||
          (contains(q, "earn") && contains(q, "spend"))) {
        return call_of("cash_flow");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      // A question with "income" that gets this far has none of the words of expense or comparison
      // tested above, so it asks about the incoming side alone.
      if (has_any(a.q, {"income", "salary", "paycheck", "deposit", "earn", "get paid", "got paid", "came in",
                        "did i make"})) {
        return call_of("income_summary");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      if (has_any(q, {"small", "micro", "tiny", "little", "minor"}) &&
          has_any(q, {"charge", "transaction", "purchase"})) {
        ReportCall call = call_of("small_charges");
        // A fixed limit for words such as "small"; the rule near the end that extracts an amount
        // calls the same report with that amount.
        call.threshold = 5.0;
        return call;
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // Both a word of size and a word for the item are needed. The report keeps its default span
      // unless the question says "all time" literally.
      if (has_any(q, {"large", "big", "biggest", "largest", "expensive", "most expensive"}) &&
          has_any(q, {"purchase", "transaction", "charge", "expense"})) {
        ReportCall call = call_of("largest_purchases");
        call.all_time = contains(q, "all time");
        return call;
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      // "where do i" stands in for a word of place, so "where do i shop most" passes both tests;
      // with "spend" instead of "shop" the breakdown rule above has already taken it.
      if (has_any(a.q, {"top", "most"}) && has_any(a.q, {"merchant", "store", "vendor", "place", "where do i"})) {
        return call_of("top_merchants");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      const std::string_view q = a.q;
      // Three ways to hold: a word of comparison with "month", both months with a word of
      // difference, or a phrase such as "than last month" by itself. It precedes the single-month
      // rules, whose words such a question often holds too.
      if ((has_any(q, {"compare", "comparison", "vs", "versus", "compared"}) &&
           has_any(q, {"month", "last month", "this month"})) ||
          (contains(q, "this month") && contains(q, "last month") && has_any(q, {"more", "less", "than", "change"})) ||
          has_any(q, {"than last month", "to last month"})) {
        return call_of("month_comparison");
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      if (has_any(a.q, {"trend", "over time", "trajectory", "month over month", "3 months", "each month",
                        "per month", "month by month"})) {
        return call_of("spending_trend");
      }
      return std::nullopt;
    },
    // last month, also by its name
    [](const Asked& a) -> std::optional<RuleDecision> {
      // The clock decides what a name means: asked in March, "how much did i spend in february" is
      // last month and "in march" is this month. The word list keeps out questions that mention a
      // month without asking for a sum.
      if (period_hint(a.q, a.clock) == "last_month" && has_any(a.q, kMonthSpendWords)) {
        return call_of("last_month_spending");
      }
      return std::nullopt;
    },
    // this month, also by its name
    [](const Asked& a) -> std::optional<RuleDecision> {
      if (period_hint(a.q, a.clock) == "this_month" && has_any(a.q, kMonthSpendWords)) {
        return call_of("this_month_spending");
      }
      return std::nullopt;
    },
    // an earlier month by its name: the trend sets the recent months side by side
    [](const Asked& a) -> std::optional<RuleDecision> {
      // Comes after the two rules above, so a month that is this month or last month gets its own
      // report first.
      if (names_trend_month(a.q, a.clock) && has_any(a.q, kMonthSpendWords)) return call_of("spending_trend");
      return std::nullopt;
    },
    // any merchant, a one-word category keyword included
    [](const Asked& a) -> std::optional<RuleDecision> {
      // The same test as the early merchant rule, run again once the category and month rules have
      // declined.
      if (std::optional<std::string> merchant = merchant_named(a, /*keyword_allowed=*/true)) {
        return merchant_search(std::move(*merchant), a);
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      if (const auto threshold = extract_over_threshold(a.q)) {
        ReportCall call = call_of("search_transactions");
        // The two directions use different reports: an amount to exceed filters
        // search_transactions, while an amount to stay under goes to small_charges in the next
        // rule.
        call.threshold = threshold;
        return call;
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      if (const auto threshold = extract_under_threshold(a.q)) {
        ReportCall call = call_of("small_charges");
        call.threshold = threshold;
        return call;
      }
      return std::nullopt;
    },
    [](const Asked& a) -> std::optional<RuleDecision> {
      // The last rule: when a search word is present but no term can be extracted, the whole match
      // ends without a decision.
      if (!has_any(a.q, {"find", "search", "look for"})) return std::nullopt;
      if (std::optional<std::string> term = extract_search_term(a.q)) {
        ReportCall call = call_of("search_transactions");
        call.keyword = std::move(term);
        return call;
      }
      return std::nullopt;
    },
};

}  // namespace

std::optional<RuleDecision> match_keyword_rule(std::string_view question, const Transactions& txs,
                                               const ReportClock& clock) {
  // The order matters: the merchants are needed to mend the spelling, and the mended text must be
  // a named local because Asked holds only a view of it.
  const KnownMerchants merchants(txs);
  const std::string mended = mend_spelling(question, merchants);
  const Asked asked{mended, merchants, clock};
  // The size in the type of kRules must equal the number of lambdas. With too few, the array is
  // filled up with null pointers, and this loop would call one whenever no earlier rule holds.
  for (const Rule rule : kRules) {
    if (std::optional<RuleDecision> decision = rule(asked)) return decision;
  }
  return std::nullopt;
}

std::optional<std::string> try_keyword_match(std::string_view question, const Transactions& txs,
                                             const ReportClock& clock) {
  const std::optional<RuleDecision> decision = match_keyword_rule(question, txs, clock);
  if (!decision) return std::nullopt;
  // The variant has just these two alternatives, so after this test std::get finds a ReportCall
  // and cannot throw.
  if (std::holds_alternative<InsightsMarker>(*decision)) return std::string(kInsightsMarker);
  return run_report(std::get<ReportCall>(*decision), txs, clock);
}

}  // namespace wexo::teller::chat
