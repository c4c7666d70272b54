// UTF-8 validity, for text that comes from the environment or from files.
#pragma once

#include <string>
#include <string_view>

namespace wexo {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace wexo

namespace wexo {

// `text` with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The longest start of UTF-8 `text` that is at most `max_bytes` long and
// ends between two characters.
std::string_view prefix_within_bytes(std::string_view text, std::size_t max_bytes);

}  // namespace wexo
