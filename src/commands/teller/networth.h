// The net-worth commands: the snapshot of bank and manual accounts, and the
// monthly and daily series of the bank accounts.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// The snapshot {"ok", "net_worth", "teller_total", "manual_total",
// "teller_accounts", "manual_accounts", "timeline"}; "range_json" is any JSON
// value, of which only "months_back" is read.
Result<json> networth_snapshot_get(const host::Call& call);

// {"timeline": [{"month", "net_worth"}, ...]} over the optional "months_back".
Result<json> teller_networth_timeline(const host::Call& call);

// {"timeline": [{"date", "net_worth"}, ...]} over the optional "days_back".
Result<json> teller_networth_timeline_daily(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kNetworthCommands[] = {
    {"networth_snapshot_get", {arg::value("range_json")}, networth_snapshot_get},
    {"teller_networth_timeline", {arg::opt_i32("months_back")}, teller_networth_timeline},
    {"teller_networth_timeline_daily", {arg::opt_i32("days_back")}, teller_networth_timeline_daily},
};

}  // namespace wexo::commands::teller
