// Five-field cron expressions: "minute hour day-of-month month day-of-week".
//
// A field is "*", N, A-B, A-B/S, */S, or a comma-separated list of those; a
// number is a run of ASCII digits, optionally after one "+", that fits an
// unsigned 32-bit integer. */S counts from zero (v mod S = 0), A-B/S from A.
// Day of week runs from 0 (Sunday) to 6; there are no names and no 7. The
// fields combine by conjunction, the two day fields included.
//
// Nothing is compiled: every function reads the text afresh. All functions
// are pure but for compute_next_run, which reads the local time zone
// (common/local_time.h); all are thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::schedules {

inline constexpr std::string_view kWrongFieldCount =
    "Cron expression must have exactly 5 fields (minute hour day month weekday)";

// Success, or the text shown to the user: kWrongFieldCount, or
// "Invalid <field name> field '<field as written>': <reason>" for the first
// field (minute first) that validate_cron_field refuses.
Status validate_cron(std::string_view expression);

// Success, or the reason that `field` is no valid field with the bounds
// [min, max] ("must be a number", "value 60 out of bounds 0-59", ...).
Status validate_cron_field(std::string_view field, std::uint32_t min, std::uint32_t max);

// True when `field` selects `value`. Text that validation refuses selects
// what its recognisable part says, or nothing (see cron.cc).
bool field_matches(std::string_view field, std::uint32_t value);

// field_matches for the day-of-week field (0 = Sunday); the same rules.
bool field_matches_dow(std::string_view field, std::uint32_t value);

// The first local wall-clock minute after the one holding `now` that every
// field selects, as RFC 3339 text in the local offset of that moment
// ("2026-03-09T09:00:00-04:00"), or nothing when the text has not five
// fields or no minute of the next 527,040 (366 days) qualifies. A minute
// that the clocks skip is no result; a minute that they repeat gives its
// earliest moment that is later than `now`, so that a result always lies
// ahead of `now`.
std::optional<std::string> compute_next_run(std::string_view expression, std::chrono::system_clock::time_point now);

// compute_next_run at the current time.
std::optional<std::string> compute_next_run(std::string_view expression);

}  // namespace wexo::schedules
