/*
 * Finds a report for a question by looking at its words one at a time, in two passes over the same
 * cleaned list. The first pass runs only when the question holds a spending phrase, and turns the
 * first word that names a known merchant into a merchant search. The second compares the words
 * with a keyword table by edit distance and calls the handler of the matching row. A merchant
 * therefore wins over a keyword, and within a pass the earliest acceptable word wins, even if a
 * later one fits better.
 */
#include "teller/chat/fuzzy.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/text.h"
#include "teller/chat/question_words.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

constexpr std::string_view kTriggerPhrases[] = {"spend", "spent", "how much", "transactions", "charges",
                                                "paid",  "pay",   "bought",   "purchases",    "cost"};

struct Intent {
  std::string_view keyword;
  std::string_view target;  // a handler id, or a handler id, ":" and a category
};

// Row order settles ties, because nearest_intent keeps the earlier of two equally near rows. The
// written size must follow the table: an extra row does not compile, and a missing one leaves a
// row with an empty keyword.
constexpr std::array<Intent, 31> kIntents = {{
    {"groceries", "category_spending:Groceries"},
    {"grocery", "category_spending:Groceries"},
    {"dining", "category_spending:Food & Dining"},
    {"restaurant", "category_spending:Food & Dining"},
    {"food", "category_spending:Food & Dining"},
    {"entertainment", "category_spending:Entertainment"},
    {"shopping", "category_spending:Shopping"},
    {"transport", "category_spending:Transportation"},
    {"transportation", "category_spending:Transportation"},
    {"gas", "category_spending:Transportation"},
    {"utilities", "category_spending:Utilities"},
    {"insurance", "category_spending:Insurance"},
    {"health", "category_spending:Health & Wellness"},
    {"travel", "category_spending:Travel"},
    {"education", "category_spending:Education"},
    {"subscriptions", "subscriptions"},
    {"subscription", "subscriptions"},
    {"recurring", "subscriptions"},
    {"duplicate", "duplicate_charges"},
    {"refund", "refunds"},
    {"income", "income_summary"},
    {"salary", "income_summary"},
    {"paycheck", "income_summary"},
    {"balance", "account_overview"},
    {"accounts", "account_overview"},
    {"trend", "spending_trend"},
    {"categories", "category_breakdown"},
    {"breakdown", "category_breakdown"},
    {"merchants", "top_merchants"},
    {"bills", "recurring_bills"},
    {"cashflow", "cash_flow"},
}};

// The edits by which a word may miss an intent keyword: one for words of
// five letters or fewer (so "spend" is not "trend", nor "find" "food"), two
// up to nine letters, three beyond.
std::size_t intent_limit(std::size_t shorter) {
  if (shorter <= 5) return 1;
  if (shorter <= 9) return 2;
  return 3;
}

// The intent row nearest to `word` within its limit, the earlier on a tie;
// a word spelt exactly like a keyword is its row.
const Intent* nearest_intent(std::string_view word) {
  const Intent* best = nullptr;
  std::size_t best_distance = 0;
  for (const Intent& intent : kIntents) {
    const std::size_t d = edit_distance(word, intent.keyword);
    // The shorter of the two lengths sets the limit: "grocries" is one edit from "groceries", and
    // its eight letters allow two. The strict comparison keeps the earlier row on a tie.
    if (d <= intent_limit(std::min(word.size(), intent.keyword.size())) && (!best || d < best_distance)) {
      best = &intent;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

std::optional<ReportCall> match_fuzzy_intent(std::string_view question, const Transactions& txs,
                                             const ReportClock& clock) {
  std::vector<std::string> words;
  for (const std::string_view word : split_words(question)) words.push_back(alphanumeric_lower(word));
  if (has_any(question, kTriggerPhrases)) {
    // Built once outside the loop, so that the merchant texts are split into words at most once
    // per question.
    const KnownMerchants merchants(txs);
    for (const std::string& word : words) {
      if (word.size() < 3 || is_plain_word(word) || !merchants.names(word)) continue;
      ReportCall call;
      call.handler = "merchant_search";
      call.merchant = word;
      call.period = period_hint(question, clock);
      return call;
    }
  }
  for (const std::string& word : words) {
    if (word.size() < 4) continue;
    const Intent* intent = nearest_intent(word);
    if (!intent) continue;
    // "category_spending:Food & Dining" splits into the handler "category_spending" and the
    // category "Food & Dining". Without a colon, find gives npos, substr then takes the whole
    // target as the handler, and the parameters stay an empty object.
    const std::size_t colon = intent->target.find(':');
    json params = json::object();
    if (colon != std::string_view::npos) params["category"] = std::string(intent->target.substr(colon + 1));
    return report_call(intent->target.substr(0, colon), params);
  }
  return std::nullopt;
}

std::optional<std::string> try_fuzzy_intent_match(std::string_view question, const Transactions& txs,
                                                  const ReportClock& clock) {
  const std::optional<ReportCall> call = match_fuzzy_intent(question, txs, clock);
  if (!call) return std::nullopt;
  return run_report(*call, txs, clock);
}

}  // namespace wexo::teller::chat
