#include "common/local_time.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace wexo {

WallClock local_wall_clock(std::chrono::sys_seconds instant) {
  const std::time_t t = static_cast<std::time_t>(instant.time_since_epoch().count());
  std::tm local{};
  localtime_r(&t, &local);
  const std::chrono::seconds offset(local.tm_gmtoff);
  return {std::chrono::local_seconds(instant.time_since_epoch() + offset), offset};
}

std::vector<std::chrono::sys_seconds> instants_of_local_time(std::chrono::local_seconds wall) {
  // Every offset that the zone can give this wall time is in effect at some
  // instant within a day of it read as UTC (offsets stay within 26 hours of
  // each other, and a zone changes its offset at most once in a day), so the
  // offsets a day before, at and a day after are the candidates; each is
  // kept only when it maps back to `wall`.
  const std::chrono::sys_seconds as_utc(wall.time_since_epoch());
  const std::array<std::chrono::sys_seconds, 3> probes = {as_utc - std::chrono::days(1), as_utc,
                                                          as_utc + std::chrono::days(1)};
  std::vector<std::chrono::sys_seconds> instants;
  for (const std::chrono::sys_seconds probe : probes) {
    const std::chrono::sys_seconds candidate = as_utc - local_wall_clock(probe).offset;
    if (local_wall_clock(candidate).wall != wall) continue;
    if (std::find(instants.begin(), instants.end(), candidate) == instants.end()) instants.push_back(candidate);
  }
  std::sort(instants.begin(), instants.end());
  return instants;
}

}  // namespace wexo
