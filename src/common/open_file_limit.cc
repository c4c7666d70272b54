#include "common/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>

namespace wexo {
namespace {

constexpr std::size_t kMinConnections = 8;
constexpr std::size_t kMaxConnections = 512;
constexpr std::size_t kConnectionsWhenUnknown = 256;

}  // namespace

std::uint64_t raise_open_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != RLIM_INFINITY && (limit.rlim_max == RLIM_INFINITY || limit.rlim_cur < limit.rlim_max)) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // An unlimited hard limit is refused for descriptors (the kernel caps
    // them at nr_open); the soft limit then stays where it was.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(limit.rlim_cur);
}

std::size_t connection_cap(std::uint64_t open_files) {
  if (open_files == 0) return kConnectionsWhenUnknown;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(open_files / 4, kMinConnections, kMaxConnections));
}

}  // namespace wexo
