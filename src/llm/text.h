// Text helpers of the language-model module: counting and cutting by
// characters (Unicode scalar values), and keeping a secret out of texts that
// travel on. White space is trimmed with teller::analytics::trim.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wexo::llm {

// The number of characters of well-formed UTF-8 `text`.
std::size_t char_count(std::string_view text);

// The byte offset of the character at `index` of well-formed UTF-8 `text`
// (its size when the text is shorter).
std::size_t offset_of_char(std::string_view text, std::size_t index);

// The first `n` characters of `text` read as UTF-8, ill-formed sequences
// replaced by U+FFFD first; never cuts inside a character.
std::string snippet(std::string_view text, std::size_t n);

// `text` with every occurrence of `secret` replaced by "••••"; unchanged
// when `secret` is empty.
std::string redact(std::string_view text, std::string_view secret);

// The mask marker: four bullets, U+2022.
inline constexpr std::string_view kMask = "\u2022\u2022\u2022\u2022";

}  // namespace wexo::llm
