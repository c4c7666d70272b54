// One GET of the updater (the manifest, the update's file) with the
// project's HTTP client.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::host::updater {

// The body of a 2xx answer to GET `url`. The address must be https, or http
// on this machine's loopback address; redirects are not followed. Every
// failure reads `failure_prefix` (for example "update check failed"), ": "
// and the cause: "the address URL is not https (plain http is allowed only
// on 127.0.0.1, ::1 or localhost)", curl's message, "HTTP 404", or "the
// download ended early: ..." when the body did not arrive whole. Blocks for
// at most `timeout`. Thread-safe (each call has its own client).
Result<std::string> fetch(std::string_view url, std::chrono::milliseconds timeout, std::string_view failure_prefix);

}  // namespace wexo::host::updater
