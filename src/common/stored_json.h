// The text of a JSON value that a command keeps in a file.
//
// Pretty-printing indents every line by its depth, so a small request of
// nested values can grow a hundredfold on disk. Commands that store a value
// the page sent (the user profile, the language-model settings) write it
// through this cap, and refuse the value rather than write a huge file.
#pragma once

#include <cstddef>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace wexo {

// The most JSON text a command writes for one value: 1 MiB.
inline constexpr std::size_t kMaxStoredJsonBytes = 1024 * 1024;

// `value` as JSON text indented by two spaces. Fails, having written at most
// `max_bytes` into memory and nothing anywhere else, when the text would be
// longer than `max_bytes`, or with the serialiser's message when a string is
// not valid UTF-8. Thread-safe. The ordered form keeps the members' order.
Result<std::string> stored_json_text(const json& value, std::size_t max_bytes = kMaxStoredJsonBytes);
Result<std::string> stored_json_text(const ordered_json& value, std::size_t max_bytes = kMaxStoredJsonBytes);

}  // namespace wexo
