// RFC 3339 date-time text: "2026-03-09T09:00:00.125-04:00".
//
// Written texts carry the fraction of the second with 3, 6 or 9 digits, the
// fewest that show it exactly, and none when it is zero; the offset is
// always a sign, two-digit hours, ":" and two-digit minutes, never "Z".
// All functions are thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wexo {

// `at` in UTC, with the offset "+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point at);

// `at` in the machine's local time zone (common/local_time.h), with that
// zone's offset at `at` (whole minutes; a historical offset with seconds
// loses them).
std::string rfc3339_local(std::chrono::system_clock::time_point at);

// The instant that `text` names: "YYYY-MM-DD", "T" (or "t" or a blank),
// "HH:MM:SS", an optional fraction of up to nine digits after ".", and "Z"
// ("z") or an offset "+HH:MM" / "-HH:MM". Nothing for any other text, for a
// date the calendar lacks or for a field out of range (a leap second 60 is
// read as the next second).
std::optional<std::chrono::system_clock::time_point> parse_rfc3339(std::string_view text);

}  // namespace wexo
