// Random identifiers for the rows the program creates.
#pragma once

#include <string>

namespace wexo {

// A version-4 UUID in its 36-character hyphenated lower-case form, from the
// operating system's random source. Thread-safe.
std::string new_uuid_v4();

}  // namespace wexo
