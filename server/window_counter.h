// Counts events per key in fixed windows, the building block of the
// server's attempt limits: a key's window opens at its first event and
// lasts `window`; within it at most `max_events` are allowed. A window that
// has passed counts as none.
//
// Keys are chosen by clients (addresses, peers), so the table is kept
// small: once it holds more than kPruneAbove keys, the keys whose window has
// passed are dropped. Thread-safe (one mutex).
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wexo::server {

struct WindowLimit {
  std::size_t max_events = 0;
  std::chrono::seconds window{0};
};

class WindowCounter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WindowCounter(WindowLimit limit) : limit_(limit) {}

  const WindowLimit& limit() const { return limit_; }

  // True when `key` has used up its events of the window at `now`.
  bool exhausted(std::string_view key, Clock::time_point now);
  // Counts one event of `key` at `now`, also past the limit.
  void count(std::string_view key, Clock::time_point now);
  // Forgets the events of `key`.
  void clear(std::string_view key);

  static constexpr std::size_t kPruneAbove = 10'000;

 private:
  struct Window {
    Clock::time_point start;
    std::size_t events = 0;
  };

  // The live window of `key` at `now`, or nothing; caller holds mutex_.
  Window* live_window(std::string_view key, Clock::time_point now);
  // Adds one event to `key`'s window, opening one when none is live; caller holds mutex_.
  void add_event(std::string_view key, Clock::time_point now);

  const WindowLimit limit_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;  // guarded by mutex_
};

// Counts one event of `a_key` in `a` and of `b_key` in `b` and gives true
// when both are under their limits; gives false, counting nothing, when
// either is not.
bool take_both(WindowCounter& a, std::string_view a_key, WindowCounter& b, std::string_view b_key,
               WindowCounter::Clock::time_point now);

}  // namespace wexo::server
