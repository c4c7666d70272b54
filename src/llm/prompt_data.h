// Outside text (bank descriptions, merchant names) placed into a model prompt
// as data: the model must be able to tell where such a text ends, so that a
// description cannot close its quotes and add lines of its own to the prompt.
#pragma once

#include <string>
#include <string_view>

namespace wexo::llm {

// `text` as one JSON string literal: in double quotes, with the double quote,
// the backslash and every control character (line breaks included) escaped;
// other characters unchanged, ill-formed UTF-8 bytes replaced by U+FFFD.
// A text without any of these comes back merely quoted. Pure; never fails.
std::string quoted_prompt_data(std::string_view text);

}  // namespace wexo::llm
