// The third routing stage: the user's language model is asked which of the
// 25 report handlers a question wants, with a fixed prompt; its reply is
// only read for a handler id and parameters, never shown.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::chat {

// The model's choice: a handler id exactly as it wrote it, and the value of
// its "params" member (any JSON type; an empty object when absent).
struct Classification {
  std::string handler;
  json params;
};

// The prompt for `question`: the fixed classifier text (1117 bytes) and the
// question right after it. Pure.
std::string classifier_prompt(std::string_view question);

// The JSON object inside a reply: from the first "{" through the "}" that
// closes it (braces inside JSON strings ignored); the text through the last
// "}" when it is never closed; the whole trimmed reply when there is no "{"
// or no "}" after it. Pure.
std::string extract_json_from_response(std::string_view reply);

// The classification of `question` (trimmed, case untouched) by the model of
// the "power" tier, "balanced" as the fallback. Fails with "No LLM
// configured" (no request is sent), "LLM call failed: " and the client's
// error, "Failed to parse LLM classification: " and the parser's message, or
// "LLM response missing 'handler' field". Blocking (one request, no retry
// beyond the client's own); logs nothing; thread-safe.
Result<Classification> classify_with_llm(std::string_view question);

// The same from a model reply already received. Pure.
Result<Classification> read_classification(std::string_view reply);

}  // namespace wexo::teller::chat
