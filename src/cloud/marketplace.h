// The marketplace of skills on the cloud API server: search, a listing and
// its reviews (public: sent without the access token), and the signed-in
// user's review, checkout, purchases and install (with the token as bearer).
//
// Each operation sends one request through the client's HTTP client (its
// 30-second limit) and answers the server's JSON body unchanged, whatever
// the status; only the checkout looks at the status. A listing id is sent as
// one percent-encoded path segment and search values as percent-encoded
// query values, so no character of them can change the path or add to the
// query. Nothing is stored, retried or logged. Failures: kNotLoggedIn for a
// signed-out bearer request (nothing sent), the HTTP client's transport
// text, or its decoding text for a body that is not JSON. The caller holds
// CloudState.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/client.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud {

// "/marketplace/search", followed by "?q=QUERY" and "&category=CATEGORY"
// (or "?category=..." alone) for the values that are present, empty ones
// included.
std::string marketplace_search_path(const std::optional<std::string>& query,
                                    const std::optional<std::string>& category);

// "/marketplace/listings/" and the encoded listing id, then `tail`
// ("/reviews" or nothing).
std::string marketplace_listing_path(std::string_view listing_id, std::string_view tail = {});

// {"comment": text or null, "rating": n}.
json marketplace_review_body(std::uint8_t rating, const std::optional<std::string>& comment);

// The rejection text of a checkout that the server refused with `body`: its
// "detail" when there is one, else its "error", if that member is a JSON
// string; otherwise the whole body as compact JSON.
std::string marketplace_purchase_error(const json& body);

// GET the search path, without the token.
Result<json> marketplace_search(CloudClient& client, const std::optional<std::string>& query,
                                const std::optional<std::string>& category);

// GET the listing, without the token.
Result<json> listing_detail(CloudClient& client, std::string_view listing_id);

// GET the listing's reviews, without the token.
Result<json> listing_reviews(CloudClient& client, std::string_view listing_id);

// POST the review body to the listing's reviews.
Result<json> submit_review(CloudClient& client, std::string_view listing_id, std::uint8_t rating,
                           const std::optional<std::string>& comment);

// POST {"listing_id", "skill_id"} to "/marketplace/checkout". A status
// outside 200 to 299 fails with marketplace_purchase_error's text.
Result<json> marketplace_purchase(CloudClient& client, const std::string& listing_id, const std::string& skill_id);

// GET "/marketplace/purchases".
Result<json> get_purchases(CloudClient& client);

// POST {"listing_id": skill_id} to "/marketplace/install".
Result<json> marketplace_install(CloudClient& client, const std::string& skill_id);

}  // namespace wexo::cloud
