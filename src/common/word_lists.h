// Tests of a text against a fixed list of words or phrases, the form in
// which the keyword tables of the analytics are written. The lists are
// walked in order; callers that take "the first match" rely on it.
//
// Pure and thread-safe.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace wexo {

// True when `text` equals one entry of `list` exactly.
inline bool is_one_of(std::string_view text, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// True when one entry of `phrases` occurs in `text` as a plain substring
// (no word boundaries).
inline bool contains_any(std::string_view text, std::span<const std::string_view> phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [text](std::string_view phrase) { return text.find(phrase) != std::string_view::npos; });
}

}  // namespace wexo
