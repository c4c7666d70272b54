// The relay's per-client rate limit: fixed windows per client id.
//
// A window opens at a client's first request and lasts `window`; within it
// at most `max_requests` are accepted, later ones refused without changing
// the record. When the table holds more than `prune_above` clients, those
// whose window began at least `prune_age` ago are dropped first. The table
// outlives connections; it is touched by the relay task alone (no lock).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wexo::cloud::mobile_relay {

struct RateLimits {
  std::chrono::steady_clock::duration window = std::chrono::seconds(60);
  std::uint32_t max_requests = 30;
  std::size_t prune_above = 100;
  std::chrono::steady_clock::duration prune_age = std::chrono::seconds(120);
};

class RateTable {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RateTable(RateLimits limits = {}) : limits_(limits) {}

  // True when the request of `client_id` at `now` is accepted (and counted).
  bool accept(std::string_view client_id, Clock::time_point now);

  std::size_t clients() const { return windows_.size(); }

 private:
  struct Window {
    Clock::time_point start;
    std::uint32_t count = 0;
  };
  RateLimits limits_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace wexo::cloud::mobile_relay
