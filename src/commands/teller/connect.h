// The command that links a bank through the browser.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::teller {

// Starts the bank-link server, opens the browser on it and answers
// {"status": "connecting"}; "teller_enrollment_complete" follows.
Result<json> teller_start_connect(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kConnectCommands[] = {
    {"teller_start_connect", {arg::injected("app"), arg::state<CloudState>("state")}, teller_start_connect},
};

}  // namespace wexo::commands::teller
