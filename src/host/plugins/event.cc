// plugin:event: the page's listeners and the page's own events.
#include <algorithm>
#include <cctype>

#include "host/plugins/plugins.h"

namespace wexo::host::plugins {
namespace {

// The emptiness test is needed because all_of is true for an empty range. Taking each character as
// unsigned char keeps bytes above 127 from reaching isalnum as negative values, which it does not
// define. "app:tick/1" passes; "app tick" fails at the space.
bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

Status check_event_name(std::string_view name) {
  if (is_valid_event_name(name)) return {};
  return fail("Event names may only hold letters, digits and the characters - / : _");
}

Result<json> listen(const Call& call) {
  const std::string event = call.text("event");
  if (Status s = check_event_name(event); !s.ok()) return std::move(s).take_error();
  return json(call.app().events().listen(event));
}

Result<json> unlisten(const Call& call) {
  const std::string event = call.text("event");
  if (Status s = check_event_name(event); !s.ok()) return std::move(s).take_error();
  // The argument is declared as i64 while the registry takes an unsigned 64-bit id, hence the
  // cast.
  call.app().events().unlisten(event, static_cast<std::uint64_t>(call.integer("eventId")));
  return json(nullptr);
}

Result<json> emit(const Call& call) {
  const std::string event = call.text("event");
  if (Status s = check_event_name(event); !s.ok()) return std::move(s).take_error();
  // A call without a payload emits JSON null, and a failure to emit goes back to the page as this
  // command's error.
  if (Status s = call.app().emit(event, call.opt_value("payload").value_or(json(nullptr))); !s.ok()) {
    return std::move(s).take_error();
  }
  return json(nullptr);
}

// There is one window, so an event for any target reaches it.
Result<json> emit_to(const Call& call) { return emit(call); }

// `emit_to` hands its call unchanged to `emit`, so its row has to declare "event" and "payload"
// under the names `emit` reads.
constexpr CommandSpec kEventCommands[] = {
    {"plugin:event|listen", {arg::text("event"), arg::opt_value("target"), arg::opt_value("handler")}, listen},
    {"plugin:event|unlisten", {arg::text("event"), arg::i64("eventId")}, unlisten},
    {"plugin:event|emit", {arg::text("event"), arg::opt_value("payload")}, emit},
    {"plugin:event|emit_to", {arg::value("target"), arg::text("event"), arg::opt_value("payload")}, emit_to},
};

}  // namespace

Plugin event() { return {"event", kEventCommands}; }

}  // namespace wexo::host::plugins
