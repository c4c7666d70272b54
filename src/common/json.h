// The JSON types of Wexo, and the readers shared by the code that takes
// records from outside.
//
// `json` is the generic value: its objects write their keys in sorted order,
// which is the order the page sees for every generic reply. `ordered_json`
// keeps insertion order, for records whose field order is fixed.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Member readers. A member that is missing or of another JSON type, or any
// member of a value that is not an object, counts as absent; null is just
// another type. None of them throws.

// The text of member `key` when it is a JSON string, or nothing. The view
// points into `object`.
std::optional<std::string_view> find_text(const json& object, std::string_view key);

// find_text, copied, or `fallback` when absent.
std::string text_member(const json& object, std::string_view key, std::string_view fallback = {});

// Member `key` when it is a JSON boolean, or `fallback` when it is absent or
// of another type.
inline bool flag_member(const json& object, std::string_view key, bool fallback = false) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Member `key` when it is a JSON number of any kind (integer, unsigned or
// floating), as a double, or nothing.
std::optional<double> find_number(const json& object, std::string_view key);

// find_number, or `fallback` when absent.
double number_member(const json& object, std::string_view key, double fallback = 0);

// The value's compact JSON text (no spaces). Fails with the serialiser's
// message, as for a text that is not valid UTF-8.
Result<std::string> compact_text(const json& value);

// The value of the JSON text `text`, or null when it does not parse.
json parse_or_null(std::string_view text);

// Appends `text` to `out` as a JSON string, byte for byte as compact_text
// writes one: quotes around it, '"', '\\' and the control characters
// escaped, everything else as it is. False, with `out` unchanged, when
// `text` is not valid UTF-8. For writers of many small records, where
// building a value only to write it costs more than the writing.
bool append_json_string(std::string& out, std::string_view text);

}  // namespace wexo
