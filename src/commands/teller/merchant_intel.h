// The merchant intelligence commands of the page: a merchant's logo and one
// run of the community profile exchange.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::teller {

// {"found": true, "url": data URL} or {"found": false}; never rejects. May
// wait for the logo service.
Result<json> get_merchant_logo(const host::Call& call);

// Runs the community profile exchange holding CloudState for the whole run
// and answers {"ok": true}; never rejects (failures are logged).
Result<json> merchant_intel_sync(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kMerchantIntelCommands[] = {
    {"get_merchant_logo", {arg::text("domain")}, get_merchant_logo},
    {"merchant_intel_sync", {arg::state<CloudState>("state")}, merchant_intel_sync},
};

}  // namespace wexo::commands::teller
