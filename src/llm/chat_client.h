// The two chat clients through which model prompts leave Wexo: Anthropic
// Messages and OpenAI-compatible chat completions.
//
// Each call sends one prompt as one user message ("max_tokens" 4096,
// "temperature" 0) on a client of its own with a total time-out of 120
// seconds per attempt, and gives the reply's text or one error text. A status
// of 429 or 500 and above is retried once after 2 seconds, a body that did
// not arrive whole once at once; nothing else is retried. Error texts carry
// the status and a snippet of the provider's body with the request's key
// blanked out. Blocking (the caller's task waits, the 2-second pause
// included); nothing is logged; calls share nothing and may run side by side.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "llm/llm_config.h"

namespace wexo::llm {

// POST to the fixed Anthropic Messages endpoint (anthropic_messages_url()).
Result<std::string> call_anthropic(std::string_view api_key, std::string_view model, std::string_view prompt);

// POST to `base_url` without trailing "/" followed by "/chat/completions",
// with the key as a bearer token.
Result<std::string> call_openai_compat(std::string_view base_url, std::string_view api_key, std::string_view model,
                                       std::string_view prompt);

// call_anthropic for the provider "anthropic", call_openai_compat otherwise.
Result<std::string> call_llm(const LlmConfig& config, std::string_view prompt);

// The request body of both clients (members in sorted order).
json chat_request_body(std::string_view model, std::string_view prompt);

}  // namespace wexo::llm
