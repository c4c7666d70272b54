/*
 * Asks a language model for money-saving suggestions based on the stored transactions, and keeps
 * the filtered answer until the data behind it changes. A request first looks in the insights
 * cache under a key of the current state; on a miss the transactions become a digest, the digest
 * goes into a fixed prompt, and the configured provider is called. The reply is free text, so it
 * is cut down to its JSON array, parsed, sorted by savings and filtered before it is stored and
 * returned. The prompt only asks for limits and allowed values, while the code after the call
 * enforces some of them, so the two must be changed together.
 */
#include "teller/smart/insights.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/log.h"
#include "common/text.h"
#include "common/utf8.h"
#include "llm/chat_client.h"
#include "llm/llm_config.h"
#include "llm/providers.h"
#include "teller/cache/result_caches.h"
#include "teller/cache/transactions.h"
#include "teller/smart/cache_keys.h"
#include "teller/smart/insights_digest.h"

namespace wexo::teller::smart {
namespace {

// The prompt names the same maximum in its own text; this constant is what holds when the model
// returns more. Changing one does not change the other.
constexpr std::size_t kMaxInsights = 10;
// Dollars per month, inclusive: an item at exactly 5 stays, one at 4.99 or 0 is dropped. It is the
// lower of the two savings thresholds the prompt states.
constexpr double kMinMonthlySavings = 5;
// Compared exactly and with case, so "High" does not match. The words must stay the same as those
// in the prompt's object shape, or every item the model labels as told would be dropped.
constexpr std::string_view kConfidences[] = {"high", "medium", "low"};

// The prompt's lines; the one that is exactly "{}" receives the digest.
constexpr std::string_view kPromptLines[] = {
    "You are Wexo, a personal finance analyst. Your job is to study real bank data and surface the insights that would materially improve this customer's financial life — the kind a smart, experienced friend would point out over coffee.",
    "",
    "THE BAR YOU MUST CLEAR:",
    "Every insight must pass the \"so what?\" test. If a customer reads it and thinks \"okay, and?\", it fails. Surface-level aggregations (\"biggest charge this month\", \"top category\", \"you spent X on Y\") are NOT insights — they are facts. You are being paid for judgement, not arithmetic.",
    "",
    "HARD RULES:",
    "1. Every insight must cite specific dollar amounts from the data provided.",
    "2. Every insight must include one concrete action the user can take TODAY.",
    "3. Every insight must answer \"what should I do differently?\" not \"what's my biggest number?\"",
    "4. Do NOT give generic advice (\"make a budget\", \"track spending\", \"reduce spending\").",
    "5. Do NOT manufacture problems — if an area is healthy, skip it entirely.",
    "6. Return UP TO 10 insights ranked by impact. Fewer is fine. 0 is acceptable.",
    "7. Each insight must be INDEPENDENT — no near-duplicates of the same issue.",
    "8. Default to savings >$10/month. Accept $5+ only if the action is genuinely trivial (forgotten $7 subscription) or the insight is non-monetary but high-value (HSA forfeiture, warranty expiring).",
    "9. \"Insights for the sake of insights\" is the failure mode to avoid. If nothing in the data genuinely matters, return `[]`. An empty array is a PASS, not a fail.",
    "",
    "CRITICAL — AVOID THESE MISTAKES:",
    "- A single large purchase (e.g., a MacBook at Costco) is NOT high category spending. Check the OUTLIER TRANSACTIONS section.",
    "- A charge that appeared only 1-2 months could be one-time (annual renewal, device payoff). Only flag recurring items with 3+ consistent months.",
    "- Never assume a merchant's category. Costco sells electronics, furniture, gas, AND groceries.",
    "- Savings must be REALISTIC. Assume downgrade, not cancellation, unless clear waste.",
    "- With sparse data (e.g., only 1 month of history, wild MoM swings), DO NOT produce insights based on that sparse data — skip those insight types entirely.",
    "- For small dollar amounts that are normal life spending, DO NOT flag them. $60 on groceries is not an insight, it's Tuesday.",
    "",
    "INSIGHT TYPES — pick whichever match the data. You don't need to use every type, and you can return multiple of the same type if each is truly distinct:",
    "",
    "CORE MONEY OPTIMIZATION:",
    "- subscription_audit: Forgotten/duplicated/underused subscriptions with 3+ months of consistent charges. Name specific overlaps (e.g., \"Netflix + Hulu + Peacock overlap: $42/mo\").",
    "- bill_alternative: Large recurring bills where switching providers saves money. Name specific competitors and realistic savings ranges.",
    "- insurance_comparison: Insurance >$100/mo where competitors could save. Name 2-3 specific competitors and a range.",
    "- refinance_opportunity: Loans/debt where refinancing at current rates reduces payment. Mention the current market rate and expected monthly reduction.",
    "- fee_waste: Bank fees, overdraft, ATM, FX fees. Recommend specific no-fee alternatives (Ally, SoFi, Schwab, Charles Schwab Investor Checking for ATM refunds).",
    "- cheaper_alternative: Commodity spending at premium retailers where a specific alternative saves money.",
    "",
    "CASH FLOW & LIQUIDITY:",
    "- emergency_fund: Only if liquid savings are <3× monthly spend AND net cash flow is positive. Cite the gap, suggest a monthly auto-transfer amount (e.g., \"transfer $400/mo and reach the 3-month target in X months\"). If already fully funded, skip.",
    "- cash_flow_alert: Real liquidity risk — runway <21 days, net negative with no obvious cause, bill clusters squeezing a paycheck. Be specific about dates/amounts.",
    "- cash_flow_timing: HYSA arbitrage opportunities. E.g., \"~$X idle in checking earning 0%; a 4.5% HYSA (Ally, SoFi, Marcus) would earn ~$Y/yr.\" Only flag if idle balance ≥$1,000 AND there's evidence of a non-HYSA checking account balance sitting idle.",
    "- savings_opportunity: Surplus cash flow not being directed anywhere (401k match gap, unused Roth headroom, un-invested surplus).",
    "",
    "DEBT:",
    "- debt_optimization: Only if credit card debt is present AND there's surplus cash. Apply avalanche (highest APR first) or snowball (smallest balance first) reasoning. Cite estimated interest savings. Assume 22-26% APR if APR is unknown.",
    "",
    "SPENDING INTELLIGENCE:",
    "- dining_intelligence: Use the Dining Subcategory Breakdown. Trigger only if coffee >$50/mo OR delivery >$150/mo OR fast food >$120/mo. Give concrete alternatives with math (e.g., \"Philz 14x = $112; a $35 French press + grocery beans runs $18/mo — saves $94/mo\"). Do NOT flag groceries as \"dining\".",
    "- habit_reduction: 4+ visits/mo to small-ticket merchants NOT captured by dining_intelligence. Only flag if monthly total ≥$40.",
    "- category_optimization: Category spending notably above personal 3-mo average AFTER excluding outliers. Cite the delta.",
    "- impulse_pattern: Only if there's clear evidence of burst/impulse activity (same-day clusters, same merchant 3x+ in one day). Otherwise skip.",
    "",
    "LIFE & LIABILITIES:",
    "- medical_hsa: Only if medical spending is material (>$75/mo) AND there's a plausible HSA/FSA angle. Mention reimbursement opportunity and the IRS rule: HSA funds for qualified expenses are tax-free. If the user has FSA, remind them of the use-it-or-lose-it deadline (December 31).",
    "- pet_expense: Only if pet spending is material (>$60/mo). Suggest pet insurance comparison (Trupanion, Healthy Paws, Embrace, ASPCA) with a realistic monthly premium range. Don't flag small pet spending.",
    "- charitable_giving: Only if YTD giving is ≥$300. Mention bunching donations in alternating years for itemization (current standard deduction is $14,600 single / $29,200 married filing jointly), or the donor-advised fund option (Fidelity Charitable, Schwab Charitable, Vanguard Charitable).",
    "- warranty_tracker: Only if there's a recent large electronics/appliance purchase (>$300) in the last 30 days where the return window is still open. Flag the closing date.",
    "- side_hustle: Only if there's detectable recurring income from gig platforms (Uber, Lyft, DoorDash, Etsy, Shopify, Stripe payouts). Mention Schedule C deductions and quarterly estimated tax responsibility.",
    "- seasonal_trend: Only if 6+ months of history show a clear recurring seasonal pattern (e.g., December spikes in gifts). Skip otherwise.",
    "",
    "EXAMPLES OF GOOD TITLES (specific, data-grounded, actionable):",
    "- \"Netflix + Hulu + Disney+ overlap: $45/mo\"",
    "- \"Starbucks 14 visits, $112 — French press saves $94/mo\"",
    "- \"Geico $186/mo — Progressive/State Farm typically $130-150\"",
    "- \"Emergency fund gap: 1.2 months short of 3-month target\"",
    "- \"$8,400 idle in checking @ 0% — Ally 4.5% HYSA = $378/yr\"",
    "- \"3 overdraft fees = $105 — Ally has no overdraft fees\"",
    "- \"Credit card $4,200 @ ~24% APR — avalanche saves $680 interest\"",
    "- \"Unused FSA balance forfeits Dec 31 — use on prescriptions\"",
    "- \"Chewy + vet $94/mo — Healthy Paws runs ~$32/mo for breed X\"",
    "",
    "EXAMPLES OF BAD TITLES (facts, not insights):",
    "- \"Biggest charge: Amazon $148\"",
    "- \"Top category: Subscriptions\"",
    "- \"You spent $66 on groceries\"",
    "- \"Month-over-month change: -$200\"",
    "- \"Check your subscriptions\"",
    "- \"Consider switching insurance\"",
    "",
    "{}",
    "",
    "Return ONLY a valid JSON array. No markdown, no commentary, no backticks. Each object must match this exact shape:",
    "{",
    "  \"type\": \"subscription_audit|bill_alternative|category_optimization|habit_reduction|insurance_comparison|refinance_opportunity|cheaper_alternative|cash_flow_alert|fee_waste|savings_opportunity|seasonal_trend|emergency_fund|debt_optimization|cash_flow_timing|dining_intelligence|impulse_pattern|medical_hsa|pet_expense|charitable_giving|warranty_tracker|side_hustle\",",
    "  \"title\": \"Max 60 chars, specific and data-grounded (see GOOD examples above). Must name a specific dollar amount OR action.\",",
    "  \"amount_involved\": <number — monthly amount related to this insight>,",
    "  \"potential_savings_monthly\": <number — realistic monthly savings. Use 0 only if the insight is non-monetary but important, e.g., FSA forfeiture warning>,",
    "  \"potential_savings_annual\": <number — potential_savings_monthly * 12, or the true annual impact>,",
    "  \"detail\": \"2-3 sentences with specific numbers from the data. Conversational, not robotic. Explain WHY this is a real opportunity and HOW MUCH it would save.\",",
    "  \"action\": \"One concrete next step the user can take TODAY. Not 'consider X'. Tell them exactly what to click, call, or move.\",",
    "  \"confidence\": \"high|medium|low\"",
    "}",
    "",
    "Rank by impact (highest potential_savings_monthly first, with non-monetary alerts that have urgent deadlines placed appropriately).",
    "",
    "REMEMBER: An empty array `[]` is a perfectly acceptable answer. Only return insights that would make a real, specific, actionable difference in this customer's life. If nothing meets that bar, return `[]`.",
};

// The sort key. The fallback of 0 gives an item without a usable figure a definite place among the
// lowest, so the comparison in rank_insights stays consistent before anything has been filtered.
double monthly_savings(const json& item) { return number_member(item, "potential_savings_monthly", 0); }

// Decides whether one item of the model's reply is kept. Unlike monthly_savings it has no
// fallback: the savings figure and the confidence must both be present. The title, detail, action
// and type are not checked, so readers of the result can't rely on them being there.
bool passes(const json& item) {
  const auto savings = find_number(item, "potential_savings_monthly");
  const auto confidence = find_text(item, "confidence");
  return savings && *savings >= kMinMonthlySavings && confidence &&
         std::find(std::begin(kConfidences), std::end(kConfidences), *confidence) != std::end(kConfidences);
}

}  // namespace

// Joins the lines with newlines, none after the last, and puts the digest in as it is. This is
// plain concatenation, not a formatting call, so braces in the digest or in the prompt's JSON
// example need no escaping.
std::string build_insights_prompt(std::string_view digest) {
  std::string prompt;
  bool first = true;
  for (const std::string_view line : kPromptLines) {
    if (!first) prompt += '\n';
    first = false;
    // The whole line must equal the marker. The "{" and "}" lines of the object shape are
    // therefore copied unchanged, and a marker placed inside a longer line would not be replaced.
    prompt += line == "{}" ? digest : line;
  }
  return prompt;
}

// Drops any prose or code fence the model puts around its array. For the reply: Here: [{"a":1}]
// done, the first bracket is at 6 and the last at 14, so 14 - 6 + 1 = 9 characters are kept, the
// array itself.
std::string cut_json_array(std::string_view reply) {
  const std::string_view text = trim(reply);
  const std::size_t open = text.find('[');
  // The last bracket, not the next one, so that arrays nested inside an item do not end the cut
  // early. If prose after the array holds another bracket, the cut reaches that far and is
  // unlikely to parse, which rank_insights turns into an empty list.
  const std::size_t close = text.rfind(']');
  // A reply without a bracket pair counts as no insights, not as an error. The order test also
  // covers text such as "] [", where the unsigned length below would wrap around.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return "[]";
  return std::string(text.substr(open, close - open + 1));
}

// Sorts before filtering, so the limit keeps the highest savings and not the first items in the
// reply. With savings 25 (high), 3 (high), 40 (High) and 25 (low), the order becomes 40, 25, 25,
// 3; the 40 fails on its confidence and the 3 on its amount, leaving the two 25s in the order they
// were given.
json rank_insights(std::string_view reply) {
  json parsed = parse_or_null(cut_json_array(reply));
  std::vector<json> items;
  // Anything that did not parse to an array leaves the list empty, and the caller still gets a
  // well-formed result.
  if (parsed.is_array()) {
    for (json& item : parsed) items.push_back(std::move(item));
  }
  // Stable, so items with equal savings keep the order in which the model ranked them.
  std::stable_sort(items.begin(), items.end(),
                   [](const json& a, const json& b) { return monthly_savings(a) > monthly_savings(b); });
  // Started as an explicit array because a default json value is null: with nothing kept, the
  // result must hold [] and not null.
  json kept = json::array();
  for (json& item : items) {
    // Counts kept items only, so a rejected item does not use up one of the places.
    if (kept.size() == kMaxInsights) break;
    if (passes(item)) kept.push_back(std::move(item));
  }
  return json{{"insights", std::move(kept)}};
}

// The order of the steps decides which failure is seen. Missing transactions fail before the cache
// is consulted, while the model's configuration is read only after a miss, so stored insights are
// still returned when no model is configured.
Result<json> get_insights(std::chrono::system_clock::time_point now) {
  auto transactions = cache::ensure_cached_transactions();
  // A failed load and an empty list give the same error; the load's own message is not passed on.
  if (!transactions || transactions->empty()) return fail(std::string(kNoInsightData));
  // Taken after the transactions are loaded, so it covers anything that call may have stored, and
  // reused for saving below. If the data changes during the model call, the answer is filed under
  // the earlier state and a later request computes a different key.
  const std::string key = insights_cache_key();
  if (std::optional<json> cached = cache::load_cached_insights(key)) {
    log::info("[Insights] Returning cached insights (tx fingerprint + merchant revision unchanged)");
    return std::move(*cached);
  }
  log::info("[Insights] Cache miss — generating fresh insights via LLM");
  // The digest depends on `now` but the key does not, so the passing of time alone does not change
  // the key.
  const std::string prompt = build_insights_prompt(build_insights_digest(*transactions, now));

  const std::optional<llm::LlmConfig> config =
      llm::read_llm_config_inner("power", "balanced", llm::default_model_power);
  if (!config) return fail(std::string(kNoInsightModel));
  // Every provider other than "anthropic" is treated as OpenAI-compatible and reached through its
  // configured base URL; the Anthropic call is given none.
  Result<std::string> reply = config->provider == "anthropic"
                                  ? llm::call_anthropic(config->api_key, config->model, prompt)
                                  : llm::call_openai_compat(config->base_url, config->api_key, config->model, prompt);
  // Returns before anything is saved, so a failed call is not remembered and the next request
  // tries again.
  if (!reply) return fail("LLM call failed: " + reply.error());

  // Cleaned before parsing because the JSON parser rejects ill-formed UTF-8 inside strings, and
  // one bad byte would then lose the whole array. An empty list is a valid outcome here and is
  // stored like any other, so the model is not asked again for the same state.
  json result = rank_insights(to_valid_utf8(*reply));
  // A failed save is only logged, since the answer is already in hand; the cost is that a later
  // request may have to call the model again.
  if (Status saved = cache::save_cached_insights(key, result); !saved) {
    log::warn("[Insights] Failed to cache insights: " + saved.error());
  }
  return result;
}

}  // namespace wexo::teller::smart
