// Pairing with the phone app, as the page starts it: the readiness check,
// and the exchange under the six-digit code that the phone shows.
//
// The exchange fetches the phone's public key from the cloud API server
// ("GET /pair/pending?code=CODE") and posts this desktop's ephemeral public
// key with the sealed credentials ("POST /pair/complete"), both with the
// access token as bearer, through an HTTP client of its own with the cloud
// requests' 30-second limit. The cloud lock is held only to copy the token.
// Two exchanges may run at once; they share nothing.
#pragma once

#include <string_view>

#include "cloud/shared_state.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::pairing {

inline constexpr std::string_view kPairingComplete =
    "Pairing complete \u2014 credentials securely transferred to mobile";

// {"enrollment_count", "has_cert", "has_key", "ready"}; a failed read counts
// as absent. Never fails.
json pair_check_ready();

// Runs the exchange and answers {"message": kPairingComplete, "ok": true}.
// Fails with "Invalid pairing code — must be exactly 6 digits", "Not logged
// in — please log in first", "Failed to reach pairing server: ...", "Pairing
// code not found or expired (HTTP STATUS): BODY", "Invalid response from
// pairing server: ...", "Missing mobile_pubkey in pairing response",
// "Pairing encryption failed: ..." (exchange.h), "Failed to post encrypted
// credentials: ..." or "Failed to complete pairing (HTTP STATUS): BODY".
// Nothing on this desktop changes either way.
Result<json> pair_complete_exchange(const CloudState& cloud, std::string_view code);

}  // namespace wexo::pairing
