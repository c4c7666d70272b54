// The bodies that the two chat dialects answer with, for the fake providers
// of the tests: one text reply each.
#pragma once

#include <string>

#include "common/json.h"

namespace wexo::testing {

// An Anthropic Messages reply whose one text block is `text`.
inline std::string anthropic_reply(const std::string& text) {
  return json{{"content", json::array({{{"type", "text"}, {"text", text}}})}}.dump();
}

// An OpenAI-compatible chat completion whose one choice says `text`.
inline std::string openai_reply(const std::string& text) {
  return json{{"choices", json::array({{{"message", {{"content", text}}}}})}}.dump();
}

}  // namespace wexo::testing
