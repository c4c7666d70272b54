// The three commands that the command table answers inline, on the thread
// that delivered the call: readiness, the backend address, and opening an
// address with the desktop's default handler.
#pragma once

#include "host/call.h"

namespace wexo::commands::backend {

// Always true: any call that reaches the table finds commands served.
Result<json> is_backend_ready(const host::Call& call);

// "http://127.0.0.1:" followed by WEXO_BACKEND_PORT exactly as set (read at
// every call), or 7878 when it is unset or not valid UTF-8.
Result<json> get_backend_url(const host::Call& call);

// Starts the desktop's opener with `url` unchanged and answers null without
// waiting for it; fails with the system's message when it cannot start.
Result<json> open_external(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"is_backend_ready", {}, is_backend_ready, host::Dispatch::Inline},
    {"get_backend_url", {}, get_backend_url, host::Dispatch::Inline},
    {"open_external", {arg::injected("app"), arg::text("url")}, open_external, host::Dispatch::Inline},
};

}  // namespace wexo::commands::backend
