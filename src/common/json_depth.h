// How deeply a JSON text nests, checked before it is parsed.
//
// Copying, comparing and writing a JSON value recurse once per level, so a
// value nested tens of thousands of levels deep overflows the stack of
// whoever touches it. Wexo's servers refuse such request bodies before any
// value is built; this scan does it without recursion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo {

// The deepest nesting a request body may have; the body object is level 1.
inline constexpr std::size_t kMaxJsonDepth = 256;

// True when the arrays and objects of `text` nest deeper than `max_depth`.
// Brackets inside strings (escaped quotes included) do not count. The text
// need not be valid JSON: for text that is not, the answer only says whether
// the parser could be handed a deep value, and the parser refuses it anyway.
bool exceeds_json_depth(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// The one reader for JSON text that comes from outside the process (the
// page's argument texts, files, the cloud, the relay, the bank, a model):
// the value of `text`, or a failure "nested deeper than 256 levels"
// (checked before any value is built: a deeper value would overflow the
// stack of whatever copies, compares or writes it) or the parser's message
// ("[json.exception.parse_error.101] parse error at ..."). parse_or_null
// (common/json.h) reads with the same limit. Thread-safe.
Result<json> parse_json(std::string_view text);

// Why a text that exceeds_json_depth is refused: "nested deeper than 256
// levels", the words every reader of outside JSON gives after its subject.
std::string too_deep_reason();

}  // namespace wexo
