// The money-saving insights: up to ten insights that the language model
// writes from the insights digest, ranked by monthly savings and kept in the
// store's insights cache while the transactions, the merchant profiles and
// the classifications are unchanged.
//
// The model's reply is data: only a JSON array cut out of it is read, and of
// each item only "potential_savings_monthly" and "confidence" decide
// whether it is kept; kept items are handed on unchanged.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::smart {

inline constexpr std::string_view kNoInsightData = "No transaction data available. Sync your bank accounts first.";
inline constexpr std::string_view kNoInsightModel =
    "No LLM configured. Set up an AI provider in Settings to get spending insights.";

// {"insights": [...]} from the cache, or from the model of the "power" tier
// ("balanced" as the fallback) over the digest as of `now`. Fails with
// kNoInsightData without stored transactions, kNoInsightModel without model
// settings, or "LLM call failed: " and the client's error; nothing is
// stored then. Blocking (one model request on a miss); thread-safe.
Result<json> get_insights(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The prompt with `digest` in its place. Pure.
std::string build_insights_prompt(std::string_view digest);

// The text from the first "[" to the last "]" of the trimmed reply, or
// "[]" when there is no such pair in that order. Pure.
std::string cut_json_array(std::string_view reply);

// {"insights": [...]}: the items of the cut array sorted by their numeric
// "potential_savings_monthly" (non-numbers count 0), largest first and
// stable; then only those with a numeric saving of at least 5 and a
// "confidence" of exactly "high", "medium" or "low", at most 10. A cut text
// that is not a JSON array gives no items. Pure.
json rank_insights(std::string_view reply);

}  // namespace wexo::teller::smart
