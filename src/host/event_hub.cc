/*
 * Keeps listeners by event name and streams by id, and joins them only in emit: a listener's name
 * decides whether an event goes out, and then each stream gets it. Listener and stream ids come
 * from one counter.
 */
#include "host/event_hub.h"

#include <vector>

namespace wexo::host {

std::uint64_t EventHub::listen(std::string event) {
  std::lock_guard lock(mutex_);
  const auto id = next_id_++;
  listeners_.emplace(std::move(event), id);
  return id;
}

bool EventHub::unlisten(std::string_view event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto [first, last] = listeners_.equal_range(event);
  for (auto it = first; it != last; ++it) {
    if (it->second == id) {
      listeners_.erase(it);
      return true;
    }
  }
  return false;
}

std::size_t EventHub::emit(std::string_view event, const json& payload) {
  // The sinks are copied so that one may call back into the hub without deadlocking on mutex_. A
  // stream unsubscribed after the copy can still receive this event.
  std::vector<Sink> targets;
  {
    std::lock_guard lock(mutex_);
    if (listeners_.find(event) == listeners_.end()) return 0;
    for (const auto& [id, sink] : sinks_) targets.push_back(sink);
  }
  // Sinks run outside the lock: they post to their stream and may take time.
  auto text = std::make_shared<const std::string>(wire_text(event, payload));
  for (const auto& sink : targets) sink(text);
  return targets.size();
}

std::uint64_t EventHub::subscribe(Sink sink) {
  std::lock_guard lock(mutex_);
  const auto id = next_id_++;
  sinks_.emplace(id, std::move(sink));
  return id;
}

void EventHub::unsubscribe(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  sinks_.erase(id);
}

std::string EventHub::wire_text(std::string_view event, const json& payload) {
  // The replace handler substitutes invalid UTF-8, where dump() would otherwise throw.
  return json{{"event", event}, {"payload", payload}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace wexo::host
