// Random identifiers for the rows the program creates.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wexo {

// A version-4 UUID in its 36-character hyphenated lower-case form, from the
// operating system's random source. Thread-safe.
std::string new_uuid_v4();

// `count` of them, from one draw of the random source: for callers that
// make thousands at once. Thread-safe.
std::vector<std::string> new_uuids_v4(std::size_t count);

}  // namespace wexo
