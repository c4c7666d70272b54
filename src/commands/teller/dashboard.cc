#include "commands/teller/dashboard.h"

#include "teller/dashboard/cached.h"
#include "teller/dashboard/live.h"

namespace wexo::commands::teller {

Result<json> teller_get_dashboard(const host::Call&) { return wexo::teller::dashboard::live_dashboard(); }

Result<json> teller_get_dashboard_cached(const host::Call&) { return wexo::teller::dashboard::cached_dashboard(); }

}  // namespace wexo::commands::teller
