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

}  // namespace wexo
