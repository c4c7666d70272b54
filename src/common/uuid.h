// Random identifiers for the rows the program creates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wexo {

// A version-4 UUID in its 36-character hyphenated lower-case form, from the
// operating system's random source. Thread-safe.
std::string new_uuid_v4();

// `count` of them, from one draw of the random source: for callers that
// make thousands at once. Thread-safe.
std::vector<std::string> new_uuids_v4(std::size_t count);

// `count` of them in ascending order, each beginning with 32 bits drawn
// evenly from [lowest, highest] and random past them: a caller that stores
// many rows keyed by id can draw them one slice of the ids after another,
// so that each index takes them in one sweep while only one slice is held.
// Thread-safe; `lowest` must not exceed `highest`.
std::vector<std::string> new_sorted_uuids_v4(std::size_t count, std::uint32_t lowest, std::uint32_t highest);

}  // namespace wexo
