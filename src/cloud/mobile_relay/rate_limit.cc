/*
 * Counts requests per client id in a hash map, removing old entries before the lookup so that no
 * reference into the map is held while it erases.
 */
#include "cloud/mobile_relay/rate_limit.h"

#include <iterator>

namespace wexo::cloud::mobile_relay {

bool RateTable::accept(std::string_view client_id, Clock::time_point now) {
  if (windows_.size() > limits_.prune_above) {
    for (auto it = windows_.begin(); it != windows_.end();) {
      it = now - it->second.start >= limits_.prune_age ? windows_.erase(it) : std::next(it);
    }
  }
  // An existing window is left unchanged; a new one starts at 0 and is counted below.
  auto [it, created] = windows_.try_emplace(std::string(client_id), Window{now, 0});
  Window& window = it->second;
  if (now - window.start >= limits_.window) {
    window = Window{now, 0};
  } else if (window.count >= limits_.max_requests) {
    return false;
  }
  ++window.count;
  return true;
}

}  // namespace wexo::cloud::mobile_relay
