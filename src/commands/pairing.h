// The pairing commands of the page: whether this desktop has credentials to
// hand to the phone, and the exchange under the phone's six-digit code. The
// work is in cloud/pairing/.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::pairing {

// {"enrollment_count", "has_cert", "has_key", "ready"}. Never rejects.
Result<json> pair_check_ready(const host::Call& call);
// {"message", "ok": true}, or the exchange's failure text.
Result<json> pair_complete_exchange(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"pair_check_ready", {}, pair_check_ready},
    {"pair_complete_exchange", {arg::state<CloudState>("state"), arg::text("code")}, pair_complete_exchange},
};

}  // namespace wexo::commands::pairing
