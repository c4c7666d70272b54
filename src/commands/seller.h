// The seller commands of the page: the payout account's onboarding link,
// balance and status refresh, and deleting one of the seller's listings or
// submissions. Each is one signed-in request to the cloud (cloud/seller.h)
// whose JSON reply is the answer; failures reach the page as the text that
// the cloud's error body gives, or the command's own fallback text.
//
// Each takes CloudState for its whole run, network wait included.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::seller {

// The cloud's reply, whose "url" is the onboarding page; opens nothing.
Result<json> connect_onboard(const host::Call& call);
Result<json> connect_balance(const host::Call& call);
Result<json> connect_refresh(const host::Call& call);
Result<json> dev_delete_listing(const host::Call& call);
Result<json> dev_delete_submission(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"connect_onboard", {arg::state<CloudState>("state")}, connect_onboard},
    {"connect_balance", {arg::state<CloudState>("state")}, connect_balance},
    {"connect_refresh", {arg::state<CloudState>("state")}, connect_refresh},
    {"dev_delete_listing", {arg::state<CloudState>("state"), arg::text("listing_id")}, dev_delete_listing},
    {"dev_delete_submission", {arg::state<CloudState>("state"), arg::text("submission_id")}, dev_delete_submission},
};

}  // namespace wexo::commands::seller
