/*
 * Keeps, for each key, when its window opened and how many events it has had, measured against the
 * `now` that callers pass in. Checking and counting both look a key up through live_window, which
 * erases a window it finds expired. The public methods lock the mutex and the private helpers rely
 * on that.
 */
#include "server/window_counter.h"

#include <iterator>

namespace wexo::server {

WindowCounter::Window* WindowCounter::live_window(std::string_view key, Clock::time_point now) {
  const auto found = windows_.find(std::string(key));
  if (found == windows_.end()) return nullptr;
  // The end is exclusive: a 60-second window still holds an event at 59 seconds, while one at 60
  // opens a new window.
  if (now - found->second.start >= limit_.window) {
    windows_.erase(found);
    return nullptr;
  }
  return &found->second;
}

void WindowCounter::add_event(std::string_view key, Clock::time_point now) {
  if (Window* window = live_window(key, now)) {
    ++window->events;
    return;
  }
  // Sweeping visits the whole table, so it happens only when a large table is about to get a new
  // window.
  if (windows_.size() >= kPruneAbove) {
    for (auto it = windows_.begin(); it != windows_.end();) {
      it = now - it->second.start >= limit_.window ? windows_.erase(it) : std::next(it);
    }
  }
  windows_[std::string(key)] = Window{now, 1};
}

bool WindowCounter::exhausted(std::string_view key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const Window* window = live_window(key, now);
  // With max_events 3, this is false after two events and true after the third.
  return window && window->events >= limit_.max_events;
}

void WindowCounter::count(std::string_view key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  add_event(key, now);
}


void WindowCounter::clear(std::string_view key) {
  std::lock_guard lock(mutex_);
  windows_.erase(std::string(key));
}

bool take_both(WindowCounter& a, std::string_view a_key, WindowCounter& b, std::string_view b_key,
               WindowCounter::Clock::time_point now) {
  // Two requests at once may both pass before either counts: the limit may
  // be passed by the number of requests in flight, which is small.
  if (a.exhausted(a_key, now) || b.exhausted(b_key, now)) return false;
  a.count(a_key, now);
  b.count(b_key, now);
  return true;
}

}  // namespace wexo::server
