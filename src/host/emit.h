// How code below the host tells the page about background work.
#pragma once

#include <functional>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::host {

// Sends one event with its JSON payload to the page. Fails when the payload
// cannot be sent or the application has ended. Safe to call from any thread.
using Emit = std::function<Status(std::string_view event, const json& payload)>;

}  // namespace wexo::host
