// The browser sign-in: the callback server on a loopback port, the cloud's
// sign-in page in the default browser, and the waiter that verifies the
// returned tokens and tells the page through one "cloud_oauth_complete".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cloud/oauth_callback.h"
#include "cloud/shared_state.h"
#include "common/json.h"
#include "common/result.h"
#include "host/emit.h"
#include "host/runtime.h"

namespace wexo::cloud {

// How long a browser sign-in waits for the browser to come back.
inline constexpr std::chrono::seconds kSignInLifetime{120};

// 32 characters drawn uniformly from A-Z, a-z and 0-9 by the operating
// system's secure random source. Fails with "no secure random bytes for the
// sign-in state" when the source fails.
Result<std::string> make_oauth_state();

// `auth_base` + "/auth/" + provider + "?client=desktop&local_port=" + port
// + "&state=" + state, the provider and the state percent-encoded.
std::string sign_in_address(std::string_view auth_base, std::string_view provider, std::uint16_t port,
                            std::string_view state);

// Asks for the input focus of the main window; does nothing without one.
using FocusMainWindow = std::function<void()>;

// Makes a new state and keeps it as the client's pending one, starts the
// callback server on `runtime` for `lifetime`, opens the browser on the
// provider's sign-in page (a failure to open is ignored: the attempt then
// times out) and leaves a sign-in waiter on `runtime` with the same limit.
// Fails with "Failed to start callback server: ...", the state's failure, or
// the address setting's refusal; no waiter runs and no event follows then.
Status start_browser_sign_in(host::Runtime& runtime, host::Emit emit, FocusMainWindow focus, CloudState cloud,
                             std::string_view provider, std::chrono::seconds lifetime = kSignInLifetime);

// Waits up to `limit` for the callback server's result and emits exactly one
// "cloud_oauth_complete": {"result": reply, "success": true} after a
// verified sign-in (the main window asked for the focus first), else
// {"error": text, "success": false}. Holds CloudState only while it signs in.
void run_sign_in_waiter(const host::Emit& emit, const FocusMainWindow& focus, const CloudState& cloud,
                        std::shared_ptr<oauth_callback::OAuthChannel> channel, std::chrono::seconds limit);

}  // namespace wexo::cloud
