// The reading of a command argument that must be a JSON object. The host's
// argument reader takes any JSON value for such a key; this check refuses
// the others in the host's own wording before the handler goes on.
#pragma once

#include <string>
#include <string_view>

#include "host/call.h"

namespace wexo::commands::teller {

// Argument `key` of `command` when it is a JSON object; otherwise fails with
// "invalid args `KEY` for command `COMMAND`: expected a JSON object". The
// command must declare `key` as arg::value.
inline Result<const json*> object_argument(const host::Call& call, std::string_view command, std::string_view key) {
  const json& value = call.value(key);
  if (!value.is_object()) {
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                "`: expected a JSON object");
  }
  return &value;
}

}  // namespace wexo::commands::teller
