// Readers that take a few texts out of a JSON text without building its
// value, for records read by the thousand. They read the text as
// parse_or_null does: a text that does not parse as a whole gives nothing.
// A key repeated in one object counts with its first value. Thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wexo {

// The elements of the array member `key` of the JSON object `text`: each
// string element as its text, any other element as the empty text.
// Nothing when `text` is not valid JSON, not an object, or has no such
// member or one that is not an array.
std::optional<std::vector<std::string>> scan_text_array_member(std::string_view text, std::string_view key);

// For each of `keys`, the text of that member of the JSON object `text`
// when it is a string, else nothing (also for every key when `text` is not
// valid JSON or not an object). The results come in the order of `keys`.
std::vector<std::optional<std::string>> scan_text_members(std::string_view text,
                                                          std::span<const std::string_view> keys);

}  // namespace wexo
