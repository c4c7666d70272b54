// The commands of the page's dashboard: live from the bank, or at once from
// the store.
#pragma once

#include "commands/teller/store_open.h"
#include "host/call.h"

namespace wexo::commands::teller {

// {"accounts", "failed_accounts", "transactions"}, refreshed from the bank
// now; rejects with the credentials' or the client's text.
Result<json> teller_get_dashboard(const host::Call& call);

// {"accounts", "from_cache": true, "transactions"} from the store alone;
// rejects with "no_cache" when no account is stored. With "newest" (a
// count), only that many of the newest transactions are listed.
Result<json> teller_get_dashboard_cached(const host::Call& call);

// {"months": ["YYYY-MM", ...]}: the months that hold stored transactions,
// oldest first (those of the cached dashboard's rows), without a row read;
// rejects with the store's error.
Result<json> teller_transaction_months(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kDashboardCommands[] = {
    {"teller_get_dashboard", {}, teller_get_dashboard},
    {"teller_get_dashboard_cached", {arg::opt_u32("newest")}, teller_get_dashboard_cached},
    {"teller_transaction_months", {}, when_store_opens<teller_transaction_months>},
};

}  // namespace wexo::commands::teller
