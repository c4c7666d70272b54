// The marketplace's seller side: the payout account, which stands in for a
// payment provider's connected account, and deleting the seller's own
// listings and submissions. Every route but the onboarding page needs a
// valid access token (401 "INVALID_TOKEN" otherwise).
//
//   POST   /developer/stripe/onboard  {}
//          -> {"url", "onboarding_url" (the same link), "account_id", "stripe_connect_status"}
//   GET    /developer/stripe/test-onboarding?link=TOKEN
//          the test onboarding page: opening a link that is still valid
//          activates the payout account; a link serves once, for an hour
//   POST   /connect/refresh  {}
//          -> {"account_id" (null before onboarding), "stripe_connect_status",
//              "charges_enabled", "payouts_enabled", "details_submitted"}
//   GET    /developer/balance
//          -> {"held_cents", "escrow_cents", "available_cents", "paid_out_cents",
//              "stripe_connect_status", "stripe_available_cents", "stripe_pending_cents", "currency"}
//   DELETE /developer/listings/:listing_id        -> {"ok": true, "deleted": id}
//   DELETE /developer/submissions/:submission_id  -> {"ok": true, "deleted": id}
//
// The link of "url" is the test onboarding page of this server (under
// Services::origin) with a fresh random token, of which only the digest is
// kept. "stripe_connect_status" is "not_connected", "pending" (a link was
// handed out) or "active". The balance counts the seller's sales: held
// while inside their refund window, available after it; nothing is paid
// out here. A listing or submission that is not the seller's is refused
// with 404 "NOT_FOUND" like one that does not exist.
#pragma once

#include <vector>

#include "server/routes.h"

namespace wexo::server {

inline constexpr std::int64_t kOnboardingLinkSeconds = 60 * 60;

std::vector<Route> marketplace_seller_routes();

}  // namespace wexo::server
