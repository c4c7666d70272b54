/*
 * Turns a free-text banking question into a handler id and parameters by way of a language model.
 * classify_with_llm reads the model configuration, sends the prompt with the question at its end
 * and hands the reply to read_classification, which cuts out the JSON object and checks its shape.
 * The id is not compared with the known handlers here; execute_handler does that later. No state
 * is kept between calls.
 */
#include "teller/chat/classifier.h"

#include "common/json_depth.h"
#include "common/text.h"
#include "llm/chat_client.h"
#include "llm/llm_config.h"
#include "llm/providers.h"

namespace wexo::teller::chat {
namespace {

// The ids must match those of kHandlers in dispatch.cc exactly, because the model copies them into
// its reply and they are looked up without any normalising. The text must end right where the
// question begins, since classifier_prompt adds nothing between them.
constexpr std::string_view kPrompt =
    "You are a query classifier. Given a user's banking question, respond with ONLY a JSON object. No explanation.\n"
    "\n"
    "Handlers:\n"
    "today_spending, yesterday_spending, period_spending, this_month_spending, last_month_spending, "
    "month_comparison, category_breakdown, category_spending, category_comparison, merchant_search, top_merchants, "
    "subscriptions, largest_purchases, small_charges, income_summary, cash_flow, account_overview, "
    "spending_by_account, recurring_bills, spending_trend, daily_average, weekday_vs_weekend, search_transactions, "
    "refunds, duplicate_charges\n"
    "\n"
    "Respond: {\"handler\":\"<handler_id>\",\"params\":{\"category\":\"...\",\"merchant\":\"...\",\"period\":\"...\","
    "\"threshold\":0}}\n"
    "\n"
    "Only include relevant params. Examples:\n"
    "- \"How much at Starbucks?\" -> {\"handler\":\"merchant_search\",\"params\":{\"merchant\":\"starbucks\"}}\n"
    "- \"Entertainment costs\" -> {\"handler\":\"category_spending\",\"params\":{\"category\":\"Entertainment\"}}\n"
    "- \"Show me charges over $200\" -> {\"handler\":\"search_transactions\",\"params\":{\"threshold\":200}}\n"
    "- \"Am I spending more on gas?\" -> "
    "{\"handler\":\"category_comparison\",\"params\":{\"category\":\"Transportation\"}}\n"
    "\n"
    "User question: ";

}  // namespace

std::string classifier_prompt(std::string_view question) {
  std::string prompt(kPrompt);
  prompt += question;
  return prompt;
}

std::string extract_json_from_response(std::string_view reply) {
  const std::string_view trimmed = trim(reply);
  const std::size_t open = trimmed.find('{');
  if (open == std::string_view::npos) return std::string(trimmed);
  // Depth is 1 after the brace at open, and the object ends where it falls back to 0. For 'Sure:
  // {"handler":"refunds","params":{}} done' it goes 1, 2, 1, 0, and the text around the object is
  // dropped.
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = open; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character is plain
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return std::string(trimmed.substr(open, i - open + 1));
    }
  }
  const std::size_t close = trimmed.rfind('}');
  if (close == std::string_view::npos || close < open) return std::string(trimmed);
  // Reached when the braces never balance: '{"a":{"b":1} etc' gives '{"a":{"b":1}', and the parser
  // is left to report the error.
  return std::string(trimmed.substr(open, close - open + 1));
}

Result<Classification> read_classification(std::string_view reply) {
  Result<json> read = parse_json(extract_json_from_response(reply));
  if (!read) return fail("Failed to parse LLM classification: " + read.error());
  json& value = *read;
  if (!value.is_object()) return fail("LLM response missing 'handler' field");
  const auto handler = value.find("handler");
  if (handler == value.end() || !handler->is_string()) return fail("LLM response missing 'handler' field");
  const auto params = value.find("params");
  // Params of another type pass through unchecked, since report_call treats a non-object as empty.
  return Classification{handler->get<std::string>(), params == value.end() ? json::object() : std::move(*params)};
}

Result<Classification> classify_with_llm(std::string_view question) {
  const std::optional<llm::LlmConfig> config =
      llm::read_llm_config_inner("power", "balanced", llm::default_model_power);
  if (!config) return fail("No LLM configured");
  // The provider test is exact: "Anthropic" goes the OpenAI-compatible way.
  const Result<std::string> reply = llm::call_llm(*config, classifier_prompt(question));
  if (!reply) return fail("LLM call failed: " + reply.error());
  return read_classification(*reply);
}

}  // namespace wexo::teller::chat
