// How deeply a JSON text nests, checked before it is parsed.
//
// Copying, comparing and writing a JSON value recurse once per level, so a
// value nested tens of thousands of levels deep overflows the stack of
// whoever touches it. Wexo's servers refuse such request bodies before any
// value is built; this scan does it without recursion.
#pragma once

#include <cstddef>
#include <string_view>

namespace wexo {

// The deepest nesting a request body may have; the body object is level 1.
inline constexpr std::size_t kMaxJsonDepth = 256;

// True when the arrays and objects of `text` nest deeper than `max_depth`.
// Brackets inside strings (escaped quotes included) do not count. The text
// need not be valid JSON: for text that is not, the answer only says whether
// the parser could be handed a deep value, and the parser refuses it anyway.
bool exceeds_json_depth(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

}  // namespace wexo
