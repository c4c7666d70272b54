/*
 * Writes the text sent to the model and cuts a JSON object out of what comes back. The two
 * builders only append the input's JSON text to fixed wording and do not check it. The extraction
 * tries the whole reply first and then falls back to a scan for braces; it returns text, not a
 * parsed value, so parsing is left to the caller. The field names that strict_schema.cc reads are
 * spelled out in the prompt, so the two have to change together.
 */
#include "teller/plan/plan_prompt.h"

#include "common/json.h"
#include "common/json_depth.h"
#include "common/text.h"

namespace wexo::teller::plan {
namespace {

// The plan prompt's lines; the input's JSON text follows the last one.
constexpr std::string_view kPlanPromptLines[] = {
    "You are Wexo, a CFP-style financial planning engine.",
    "Return ONLY one valid JSON object. No markdown, no backticks, no preamble.",
    "",
    "IMPORTANT:",
    "- The backend already computed monthly totals. Treat `monthly_snapshot` and `accounts_summary` as authoritative.",
    "- Do not recompute or override those totals from list data.",
    "- Focus on strategy, prioritization, and practical recommendations.",
    "",
    "Required JSON keys:",
    "summary, monthly_savings_target, investment_allocation, action_items, debt_strategy, savings_plan, goal_funding, retirement_projection, risk_assessment",
    "",
    "STRICT OUTPUT SCHEMA:",
    "{",
    "  \"summary\": \"string\",",
    "  \"monthly_savings_target\": {",
    "    \"total\": number,",
    "    \"emergency_portion\": number,",
    "    \"goals_portion\": number,",
    "    \"retirement_portion\": number,",
    "    \"rationale\": \"string\"",
    "  },",
    "  \"investment_allocation\": [",
    "    {",
    "      \"vehicle\": \"string\",",
    "      \"percent\": number,",
    "      \"monthly_amount\": number,",
    "      \"rationale\": \"string\"",
    "    }",
    "  ],",
    "  \"action_items\": [",
    "    { \"priority\": number, \"action\": \"string\", \"impact\": \"string\" }",
    "  ],",
    "  \"debt_strategy\": {",
    "    \"method\": \"avalanche|snowball|none\",",
    "    \"total_debt\": number,",
    "    \"monthly_payment_recommended\": number,",
    "    \"payoff_months_estimated\": number,",
    "    \"notes\": \"string\"",
    "  },",
    "  \"savings_plan\": {",
    "    \"emergency_fund_target\": number,",
    "    \"emergency_fund_current\": number,",
    "    \"emergency_fund_months_to_goal\": number,",
    "    \"recommended_monthly_savings\": number",
    "  },",
    "  \"goal_funding\": [",
    "    {",
    "      \"goal_name\": \"string\",",
    "      \"target_amount\": number,",
    "      \"amount_saved\": number,",
    "      \"progress_pct\": number,",
    "      \"monthly_contribution_needed\": number,",
    "      \"months_to_goal\": number,",
    "      \"on_track\": boolean",
    "    }",
    "  ],",
    "  \"retirement_projection\": {",
    "    \"current_age\": number,",
    "    \"retirement_age\": number,",
    "    \"current_balance\": number,",
    "    \"monthly_contribution_total\": number,",
    "    \"projected_balance_at_retirement\": number,",
    "    \"estimated_need\": number,",
    "    \"shortfall_or_surplus\": number,",
    "    \"monthly_contribution_recommended\": number",
    "  },",
    "  \"risk_assessment\": {",
    "    \"profile\": \"conservative|moderate|aggressive\",",
    "    \"score\": number,",
    "    \"notes\": \"string\"",
    "  }",
    "}",
    "",
    "Hard rules:",
    "1. Every numeric field must be a JSON number (never string/null).",
    "2. `monthly_savings_target.total` must equal emergency_portion + goals_portion + retirement_portion.",
    "3. `investment_allocation` percent values must sum to 100. Tailor the mix to `risk_tolerance` and goal horizons.",
    "4. Each `investment_allocation.monthly_amount` should reflect that vehicle's share of the long-term investable portion (goals + retirement, NOT the emergency portion which belongs in HYSA).",
    "5. Recommend concrete vehicles (HYSA, broad U.S. index e.g. VTI/VOO, international index e.g. VXUS, bond ETFs/treasuries, employer 401(k) match, Roth IRA). Always capture full employer match first.",
    "6. Set `debt_strategy.total_debt` from `accounts_summary.credit_debt_total`.",
    "7. Set `savings_plan.emergency_fund_current` from `accounts_summary.cash_savings_total`.",
    "8. Set `savings_plan.emergency_fund_target` to `monthly_snapshot.recurring_total * 6`.",
    "9. Return valid JSON object only.",
    "",
    "INPUT DATA:",
};

// This names the nine sections but not their fields, so the answer may come in another shape than
// the strict one. adapt_strict_schema_to_legacy passes such a reply through unchanged, and
// normalize_plan_for_ui then decides section by section.
constexpr std::string_view kRetryPrompt =
    "Return only valid JSON with keys summary, monthly_savings_target, investment_allocation, action_items, "
    "debt_strategy, savings_plan, goal_funding, retirement_projection, risk_assessment. Use monthly_snapshot and "
    "accounts_summary as fixed truth. investment_allocation percents must sum to 100.\nData:\n";

// The first complete top-level object of `text`, scanning outside strings.
std::optional<std::string> first_object(std::string_view text) {
  // These two flags keep braces in quoted text from being counted: in {"a":"}"} the first closing
  // brace is skipped and the second one ends the object.
  bool in_string = false;
  bool escaped = false;
  // Only curly braces are counted, so a reply that is a list, such as [{"a":1},{"a":2}], gives its
  // first element, {"a":1}.
  std::size_t depth = 0;
  std::size_t start = 0;
  // Byte by byte: every character that matters is ASCII, and no byte of a
  // multi-byte UTF-8 character is.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // A backslash protects just the byte after it: \" does not end the string, while in \\" the
      // second backslash is the protected byte and the quote ends it.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    // Quotes are followed outside objects too, so a brace in quoted prose does not start an
    // object.
    if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      // Only an outermost brace sets the start. In x{"a":{"b":1}} it stays at 1 while the depth
      // goes 1, 2, 1, 0.
      if (depth == 0) start = i;
      ++depth;
    } else if (c == '}') {
      // The depth is unsigned, so it has to be tested for 0 before it is lowered, or it would wrap
      // to a huge value.
      if (depth == 0) return std::nullopt;  // a "}" before any "{"
      // `i` is the closing brace itself, hence the + 1. Text after it is not looked at, so a
      // second object in the reply is ignored.
      if (--depth == 0) return std::string(text.substr(start, i - start + 1));
    }
  }
  return std::nullopt;  // ended inside a string or an object
}

}  // namespace

std::string build_plan_prompt(std::string_view input_json) {
  std::string prompt;
  // Each line brings its own newline, the last one included, so the input begins on a fresh line
  // below "INPUT DATA:".
  for (const std::string_view line : kPlanPromptLines) {
    prompt += line;
    prompt += '\n';
  }
  prompt += input_json;
  return prompt;
}

std::string build_retry_prompt(std::string_view input_json) { return std::string(kRetryPrompt) + std::string(input_json); }

// The result is a copy, so it stays valid after the buffer behind `reply` is gone.
std::optional<std::string> extract_json_object_from_text(std::string_view reply) {
  const std::string_view text = trim(reply);
  if (text.empty()) return std::nullopt;
  // A text nested too deeply is not parsed whole; the scan still finds its
  // first object, which the caller then refuses to parse.
  if (!exceeds_json_depth(text) && parse_or_null(text).is_object()) return std::string(text);
  return first_object(text);
}

}  // namespace wexo::teller::plan
