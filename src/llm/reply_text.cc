/*
 * Searches parsed replies of several shapes for usable text without copying the JSON. Lookups go
 * through member and at, which answer a missing or mistyped step with a shared null, so the
 * extractors can probe deep paths without checking each level. trimmed_text then decides whether a
 * candidate counts. The Anthropic extractor collects text from all blocks, while the
 * OpenAI-compatible one stops at the first rule that yields any.
 */
#include "llm/reply_text.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace wexo::llm {
namespace {

// Must outlive every lookup, since member returns a reference to it. Being neither string, array
// nor object, it fails every type test that follows.
const json kNull = nullptr;

// The member `name` of `value`, or null when `value` is no object or lacks it.
const json& member(const json& value, std::string_view name) {
  if (!value.is_object()) return kNull;
  const auto it = value.find(name);
  return it == value.end() ? kNull : *it;
}

// The value at `path` of members below `value`.
const json& at(const json& value, std::initializer_list<std::string_view> path) {
  const json* current = &value;
  // After a missing step `current` points at kNull and stays there: the path "a", "b" in {"a": 1}
  // ends at null.
  for (const std::string_view name : path) current = &member(*current, name);
  return *current;
}

// The trimmed text of a string that is not blank.
std::optional<std::string> trimmed_text(const json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = trim(value.get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> joined(const std::vector<std::string>& pieces) {
  if (pieces.empty()) return std::nullopt;
  std::string out;
  for (const std::string& piece : pieces) {
    // Blank pieces were dropped earlier, so `out` is empty only before the first piece and no
    // separator is lost.
    if (!out.empty()) out += '\n';
    out += piece;
  }
  return out;
}

std::optional<std::string> anthropic_block_text(const json& block) {
  if (auto text = trimmed_text(member(block, "text"))) return text;
  const json& input = member(block, "input");
  if (auto text = trimmed_text(input)) return text;
  // Even an empty object counts as text here: {"input": {}} gives "{}".
  if (input.is_object() || input.is_array()) return input.dump();
  return std::nullopt;
}

std::optional<std::string> output_parts_text(const json& output) {
  if (!output.is_array()) return std::nullopt;
  for (const json& element : output) {
    const json& content = member(element, "content");
    if (!content.is_array()) continue;
    // The first element whose content has text supplies the whole result; later elements are not
    // joined to it.
    if (auto text = join_text_parts(content)) return text;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> join_text_parts(const json& parts) {
  std::vector<std::string> pieces;
  if (!parts.is_array()) return std::nullopt;
  for (const json& part : parts) {
    // The addresses point into `part` or at kNull, both of which outlive the loop. The break
    // allows one piece per part: ["a", {"text": " b "}, {"text": {"value": "c"}}, {}] gives "a",
    // "b" and "c" on three lines.
    for (const json* candidate : {&part, &member(part, "text"), &at(part, {"text", "value"}), &member(part, "value")}) {
      if (auto text = trimmed_text(*candidate)) {
        pieces.push_back(std::move(*text));
        break;
      }
    }
  }
  return joined(pieces);
}

std::optional<std::string> extract_anthropic_content(const json& reply) {
  const json& content = member(reply, "content");
  if (!content.is_array()) return std::nullopt;
  std::vector<std::string> pieces;
  for (const json& block : content) {
    if (auto text = anthropic_block_text(block)) pieces.push_back(std::move(*text));
  }
  return joined(pieces);
}

std::optional<std::string> extract_openai_compat_content(const json& reply) {
  const json& choices = member(reply, "choices");
  if (!choices.is_array() || choices.empty()) return std::nullopt;
  // Only the first choice is read, so text in further choices is ignored.
  const json& choice = choices.front();
  const json& message = member(choice, "message");
  const json& content = member(message, "content");
  const json& tool_calls = member(message, "tool_calls");

  // A string and an array of parts exclude each other, so at most one of the two content rules can
  // apply.
  if (auto text = trimmed_text(content)) return text;
  if (content.is_array()) {
    if (auto text = join_text_parts(content)) return text;
  }
  if (tool_calls.is_array() && !tool_calls.empty()) {
    // Only the first tool call is looked at, and its arguments count only as a string, not as a
    // nested object.
    if (auto text = trimmed_text(at(tool_calls.front(), {"function", "arguments"}))) return text;
  }
  // The remaining rules, in order: each a single string somewhere in the reply.
  for (const json* candidate : {&at(message, {"function_call", "arguments"}), &member(choice, "text"),
                                &member(reply, "output_text"), &at(reply, {"response", "output_text"})}) {
    if (auto text = trimmed_text(*candidate)) return text;
  }
  if (auto text = output_parts_text(member(reply, "output"))) return text;
  // Reasoning comes last so that it is returned only when no other rule found an answer.
  for (const json* candidate : {&member(message, "reasoning_content"), &member(choice, "reasoning_content")}) {
    if (auto text = trimmed_text(*candidate)) return text;
  }
  return std::nullopt;
}

}  // namespace wexo::llm
