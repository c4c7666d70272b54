// The machine's local time zone: wall-clock time of an instant, and the
// instants that a wall-clock time names.
//
// Local means the C library's zone (TZ, else the system zone), read through
// localtime_r; a process that changes TZ while it runs must call tzset() for
// the change to be seen. Thread-safe.
#pragma once

#include <chrono>
#include <vector>

namespace wexo {

// The local wall-clock time at `instant`, and the zone's offset from UTC
// there (east positive).
struct WallClock {
  std::chrono::local_seconds wall;
  std::chrono::seconds offset;
};
WallClock local_wall_clock(std::chrono::sys_seconds instant);

// The instants at which the local wall clock shows `wall`, earliest first:
// one on an ordinary day, two for a time repeated when the clocks go back,
// none for a time skipped when they go forward.
std::vector<std::chrono::sys_seconds> instants_of_local_time(std::chrono::local_seconds wall);

}  // namespace wexo
