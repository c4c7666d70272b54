#include "teller/chat/fuzzy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/text.h"
#include "teller/chat/extraction.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

constexpr std::string_view kTriggerPhrases[] = {"spend", "spent", "how much", "transactions", "charges", "paid"};

constexpr std::array<std::string_view, 33> kStopWords = {
    "how", "much", "did", "i",  "spend", "spent", "in",   "at",           "from",    "on",   "this",
    "last", "month", "week", "today", "the", "my",  "show", "me",       "what",    "transactions", "charges",
    "paid", "for", "have", "was", "were", "do", "does", "to", "a", "an", "are"};

struct Intent {
  std::string_view keyword;
  std::string_view target;  // a handler id, or a handler id, ":" and a category
};

constexpr std::array<Intent, 31> kIntents = {{
    {"groceries", "category_spending:Food & Dining"},
    {"grocery", "category_spending:Food & Dining"},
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

bool is_stop_word(std::string_view word) {
  return std::find(kStopWords.begin(), kStopWords.end(), word) != kStopWords.end();
}

bool names_a_merchant(std::string_view candidate, const Transactions& txs) {
  FuzzyMerchantMatcher match(candidate);
  for (const CachedTransaction& tx : txs) {
    if (match.matches(tx.description)) return true;
    if (!tx.counterparty.empty() && match.matches(tx.counterparty)) return true;
  }
  return false;
}

// The intent row nearest to `word` within its limit, the earlier on a tie.
const Intent* nearest_intent(std::string_view word) {
  const Intent* best = nullptr;
  std::size_t best_distance = 0;
  for (const Intent& intent : kIntents) {
    const std::size_t d = edit_distance(word, intent.keyword);
    const double shorter = static_cast<double>(std::min(word.size(), intent.keyword.size()));
    const std::size_t limit = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(0.3 * shorter)), 1);
    if (d >= 1 && d <= limit && (!best || d < best_distance)) {
      best = &intent;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

std::optional<ReportCall> match_fuzzy_intent(std::string_view question, const Transactions& txs) {
  const std::vector<std::string_view> words = split_words(question);
  if (has_any(question, kTriggerPhrases)) {
    for (const std::string_view word : words) {
      if (word.size() < 3 || is_stop_word(word) || !names_a_merchant(word, txs)) continue;
      ReportCall call;
      call.handler = "merchant_search";
      call.merchant = std::string(word);
      call.period = query_period_hint(question);
      return call;
    }
  }
  for (const std::string_view word : words) {
    if (word.size() < 4) continue;
    const Intent* intent = nearest_intent(word);
    if (!intent) continue;
    const std::size_t colon = intent->target.find(':');
    json params = json::object();
    if (colon != std::string_view::npos) params["category"] = std::string(intent->target.substr(colon + 1));
    return report_call(intent->target.substr(0, colon), params);
  }
  return std::nullopt;
}

std::optional<std::string> try_fuzzy_intent_match(std::string_view question, const Transactions& txs,
                                                  const ReportClock& clock) {
  const std::optional<ReportCall> call = match_fuzzy_intent(question, txs);
  if (!call) return std::nullopt;
  return run_report(*call, txs, clock);
}

}  // namespace wexo::teller::chat
