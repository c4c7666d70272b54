// Answers that are JSON text already.
//
// A command that lists many rows can write its answer's text far faster than
// it can build a JSON value of every row for the host to serialise. Such an
// answer travels through the host's generic JSON answer path as a pair: a
// binary value of one reserved subtype that marks it, and the text as a JSON
// string. The text moves along that path, from the command into the invoke
// response's body, without being copied; the response sends its bytes as they
// are. No other answer uses binary values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"

namespace wexo::host {

inline constexpr std::uint64_t kJsonTextSubtype = 0x4a53;  // "JS"

namespace detail {
// The marked pair's text, or null for any other value.
inline const json* json_text_member(const json& answer) {
  if (!answer.is_array() || answer.size() != 2) return nullptr;
  const json& mark = answer[0];
  if (!mark.is_binary() || !mark.get_binary().has_subtype() || mark.get_binary().subtype() != kJsonTextSubtype) {
    return nullptr;
  }
  return answer[1].is_string() ? &answer[1] : nullptr;
}
}  // namespace detail

// The answer whose JSON text is `text` (valid JSON, not checked here); the
// text is moved in, not copied.
inline json json_text_answer(std::string text) {
  json answer = json::array();
  answer.push_back(json::binary({}, kJsonTextSubtype));
  answer.push_back(json(std::move(text)));
  return answer;
}

// The text of an answer made by json_text_answer, or nothing for any other value.
inline std::optional<std::string_view> json_text_of(const json& answer) {
  const json* text = detail::json_text_member(answer);
  if (text == nullptr) return std::nullopt;
  return std::string_view(text->get_ref<const std::string&>());
}

// The text of an answer made by json_text_answer, moved out of it (which is
// left with an empty text), or nothing for any other value.
inline std::optional<std::string> take_json_text(json& answer) {
  const json* text = detail::json_text_member(answer);
  if (text == nullptr) return std::nullopt;
  return std::move(answer[1].get_ref<std::string&>());
}

}  // namespace wexo::host
