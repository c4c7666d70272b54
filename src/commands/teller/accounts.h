// The command that lists every linked account, asking the bank live.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"accounts", "warnings"}: every linked bank's accounts, fetched now, each
// with its "enrollment_id".
Result<json> teller_get_accounts(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kAccountCommands[] = {
    {"teller_get_accounts", {}, teller_get_accounts},
};

}  // namespace wexo::commands::teller
