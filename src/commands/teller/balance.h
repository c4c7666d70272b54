// The command that reads one account's balance, asking the bank live.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"balance": {"account_id", "available", "currency", "ledger"}}: one
// account's balance, fetched now.
Result<json> teller_get_balance(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kBalanceCommands[] = {
    {"teller_get_balance", {arg::text("account_id")}, teller_get_balance},
};

}  // namespace wexo::commands::teller
