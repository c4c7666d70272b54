// Events from native code to the page.
//
// The page registers listeners by event name ("plugin:event|listen"); event
// streams (one per connected page) subscribe to the hub. An emitted event is
// delivered to every stream when at least one listener for its name exists,
// and dropped otherwise, so an event emitted before the page listens (such as
// "backend_ready" during start-up) is not replayed. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/json.h"

namespace wexo::host {

class EventHub {
 public:
  // Receives the wire text of one event: {"event": name, "payload": value}.
  using Sink = std::function<void(std::shared_ptr<const std::string>)>;

  // Registers a listener for `event`; returns its id (never 0).
  std::uint64_t listen(std::string event);

  // Removes the listener `id` of `event`. Returns false when there was none.
  bool unlisten(std::string_view event, std::uint64_t id);

  // Sends the event to every stream when it has a listener. Returns the
  // number of streams it was handed to.
  std::size_t emit(std::string_view event, const json& payload);

  // Adds an event stream; returns its id for unsubscribe().
  std::uint64_t subscribe(Sink sink);
  void unsubscribe(std::uint64_t id);

  // The wire text of one event.
  static std::string wire_text(std::string_view event, const json& payload);

 private:
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;                           // guarded by mutex_
  std::multimap<std::string, std::uint64_t, std::less<>> listeners_;  // guarded by mutex_
  std::map<std::uint64_t, Sink> sinks_;                  // guarded by mutex_
};

}  // namespace wexo::host
