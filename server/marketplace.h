// The marketplace of skills, the buyer's side, over the catalogue of
// marketplace_store.h. Browsing needs no account; the rest needs a valid
// access token (401 "INVALID_TOKEN" otherwise).
//
//   GET  /marketplace/search?q=TEXT&category=NAME
//        -> {"listings": [listing, ...], "total": N}
//   GET  /marketplace/listings/:listing_id
//        -> {"listing", "developer": {"name", "account_id"}, "reviews", "related_skills"}
//   GET  /marketplace/listings/:listing_id/reviews
//        -> {"reviews": [review, ...], "total": N, "average_rating": R}
//   POST /marketplace/listings/:listing_id/reviews  {"rating": 1 to 5, "comment": text or null}
//        -> {"ok": true, "review": review}  (the account's earlier review is replaced)
//   POST /marketplace/checkout  {"listing_id", "skill_id"}
//        -> {"installed": true, "name", "skill_id", "listing_id", "price_cents"}
//   GET  /marketplace/purchases -> {"purchases": [purchase, ...]}
//   POST /marketplace/install   {"listing_id"}
//        -> {"installed": true, "name", "skill_id", "listing_id"}
//
// The search keeps the listings whose name, description, id or a tag holds
// "q" (ASCII case ignored) and whose category is "category" (ASCII case
// ignored); an empty or missing value keeps all. No money moves here: a
// checkout of a paid listing completes as a test payment would, installing
// the skill. Refusals: 404 "LISTING_NOT_FOUND" for an unknown listing, 400
// "INVALID_REVIEW" for a rating or comment out of bounds, 409
// "ALREADY_PURCHASED" for a second checkout of one listing, 402
// "PURCHASE_REQUIRED" for installing a paid listing not bought.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "server/routes.h"

namespace wexo::server {

inline constexpr std::size_t kMaxReviewCommentBytes = 2000;
inline constexpr std::size_t kMaxRelatedSkills = 3;

// Whether the listing JSON passes the search's "q" and "category".
bool listing_matches(const json& listing, std::string_view query, std::string_view category);

std::vector<Route> marketplace_routes();

}  // namespace wexo::server
