// Taking the text out of a language model's reply. Each function is pure,
// takes a parsed reply and gives its text (pieces trimmed of Unicode white
// space, joined by "\n") or nullopt when the reply holds no usable text.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace wexo::llm {

// An Anthropic Messages reply: per block of "content", a non-blank "text",
// else a non-blank string "input", else an object or array "input" as compact JSON.
std::optional<std::string> extract_anthropic_content(const json& reply);

// An OpenAI-compatible chat completion: the first of the message content
// (text or parts), the first tool call's or the function call's arguments,
// the choice's text, "output_text" at the top or under "response", the
// parts of "output", and the reasoning content of the message or the choice.
// A reply without a non-empty array "choices" has no text.
std::optional<std::string> extract_openai_compat_content(const json& reply);

// Content parts: per part the first non-blank of the part itself, its
// "text", its "text"."value" and its "value".
std::optional<std::string> join_text_parts(const json& parts);

}  // namespace wexo::llm
