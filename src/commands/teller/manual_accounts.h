// The commands over manual accounts: list, save, delete, and add a valuation.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"ok": true, "accounts": [{"account", "history"}, ...]}.
Result<json> manual_accounts_list(const host::Call& call);

// Saves "account_json" (a JSON object) and answers {"ok": true, "account_id"};
// rejects a blank name or kind with its message.
Result<json> manual_accounts_upsert(const host::Call& call);

// Deletes "account_id" with its valuations; answers {"ok": true, "account_id"}.
Result<json> manual_accounts_delete(const host::Call& call);

// Adds the valuation "value" dated "effective_date" to "account_id" and makes
// it the current value; answers {"ok": true, "id", "account_id", "value",
// "effective_date"}.
Result<json> manual_accounts_history_add(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kManualAccountCommands[] = {
    {"manual_accounts_list", {}, manual_accounts_list},
    {"manual_accounts_upsert", {arg::value("account_json")}, manual_accounts_upsert},
    {"manual_accounts_delete", {arg::text("account_id")}, manual_accounts_delete},
    {"manual_accounts_history_add",
     {arg::text("account_id"), arg::number("value"), arg::text("effective_date")},
     manual_accounts_history_add},
};

}  // namespace wexo::commands::teller
