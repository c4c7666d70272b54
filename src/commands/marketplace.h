// The marketplace commands of the page: search, a listing and its reviews,
// a review, a purchase, the purchases and an install, each one request to
// the cloud (cloud/marketplace.h) whose JSON reply is the answer; and three
// placeholders for what this build does not carry (installed skills kept on
// this desktop), which answer fixed values and touch nothing.
//
// The requesting commands take CloudState for their whole run, network wait
// included, so they run one after another with every other cloud command.
// Arguments that the page sends and the cloud does not take (`sort`, `page`,
// `skill_id` of a review, `price_cents`) are checked for their type and
// otherwise ignored.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::marketplace {

Result<json> marketplace_search(const host::Call& call);
Result<json> marketplace_listing_detail(const host::Call& call);
Result<json> marketplace_reviews(const host::Call& call);
Result<json> marketplace_submit_review(const host::Call& call);
// Rejects with the server's "detail" or "error" text (else its whole body)
// when the checkout is refused.
Result<json> marketplace_purchase(const host::Call& call);
Result<json> marketplace_purchased(const host::Call& call);
Result<json> marketplace_install(const host::Call& call);

// {"plugins": [], "stub": true}.
Result<json> marketplace_get_installed(const host::Call& call);
// Always rejects with "marketplace uninstall not yet implemented".
Result<json> marketplace_uninstall(const host::Call& call);
// {"installed": false, "name": skill_id, "skill_id": skill_id}.
Result<json> install_featured_skill(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"marketplace_search",
     {arg::state<CloudState>("state"), arg::opt_text("query"), arg::opt_text("category"), arg::opt_text("sort"),
      arg::opt_u32("page")},
     marketplace_search},
    {"marketplace_listing_detail", {arg::state<CloudState>("state"), arg::text("listing_id")},
     marketplace_listing_detail},
    {"marketplace_reviews", {arg::state<CloudState>("state"), arg::text("listing_id"), arg::opt_text("sort")},
     marketplace_reviews},
    {"marketplace_submit_review",
     {arg::state<CloudState>("state"), arg::text("skill_id"), arg::text("listing_id"), arg::u8("rating"),
      arg::opt_text("comment")},
     marketplace_submit_review},
    {"marketplace_purchase",
     {arg::state<CloudState>("state"), arg::text("listing_id"), arg::text("skill_id"), arg::opt_i64("price_cents")},
     marketplace_purchase},
    {"marketplace_purchased", {arg::state<CloudState>("state")}, marketplace_purchased},
    {"marketplace_install", {arg::state<CloudState>("state"), arg::text("skill_id")}, marketplace_install},
    {"marketplace_get_installed", {}, marketplace_get_installed},
    {"marketplace_uninstall", {arg::text("skill_id")}, marketplace_uninstall},
    {"install_featured_skill", {arg::text("skill_id")}, install_featured_skill},
};

}  // namespace wexo::commands::marketplace
