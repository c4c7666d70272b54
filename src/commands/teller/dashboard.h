// The commands of the page's dashboard: live from the bank, or at once from
// the store.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"accounts", "failed_accounts", "transactions"}, refreshed from the bank
// now; rejects with the credentials' or the client's text.
Result<json> teller_get_dashboard(const host::Call& call);

// {"accounts", "from_cache": true, "transactions"} from the store alone;
// rejects with "no_cache" when no account is stored. With "newest" (a
// count), only that many of the newest transactions are listed.
Result<json> teller_get_dashboard_cached(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kDashboardCommands[] = {
    {"teller_get_dashboard", {}, teller_get_dashboard},
    {"teller_get_dashboard_cached", {arg::opt_u32("newest")}, teller_get_dashboard_cached},
};

}  // namespace wexo::commands::teller
