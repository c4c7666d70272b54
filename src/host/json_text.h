// Answers that are JSON text already.
//
// A command that lists many rows can write its answer's text far faster than
// it can build a JSON value of every row for the host to serialise. Such an
// answer travels through the host's generic JSON answer path as a binary
// value of one reserved subtype; the invoke response sends its bytes as they
// are. No other answer uses binary values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace wexo::host {

inline constexpr std::uint64_t kJsonTextSubtype = 0x4a53;  // "JS"

// The answer whose JSON text is `text` (valid JSON, not checked here).
inline json json_text_answer(std::string_view text) {
  return json::binary(json::binary_t::container_type(text.begin(), text.end()), kJsonTextSubtype);
}

// The text of an answer made by json_text_answer, or nothing for any other value.
inline std::optional<std::string_view> json_text_of(const json& answer) {
  if (!answer.is_binary()) return std::nullopt;
  const json::binary_t& bytes = answer.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != kJsonTextSubtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace wexo::host
