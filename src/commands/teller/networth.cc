/*
 * Routes the snapshot to the manual accounts domain and the two bank series to the timelines
 * domain.
 */
#include "commands/teller/networth.h"

#include "teller/manual_accounts.h"
#include "teller/networth_timelines.h"

namespace wexo::commands::teller {

namespace timelines = wexo::teller::networth_timelines;

Result<json> networth_snapshot_get(const host::Call& call) {
  // The value goes on whole, with no object check here.
  return wexo::teller::manual_accounts::networth_snapshot(call.value("range_json"));
}

Result<json> teller_networth_timeline(const host::Call& call) {
  // An absent count is passed on as absent, which leaves the default span to the timelines code.
  return timelines::monthly(call.opt_integer("months_back"));
}

Result<json> teller_networth_timeline_daily(const host::Call& call) {
  return timelines::daily(call.opt_integer("days_back"));
}

}  // namespace wexo::commands::teller
