// The seller's side of the marketplace on the cloud API server: the payout
// account (onboarding, balance, status refresh) and deleting one of the
// seller's listings or submissions.
//
// Each operation sends one request with the access token as bearer through
// the client's HTTP client (its 30-second limit), reads the body as JSON
// whatever the status, and answers it unchanged for a status from 200 to
// 299. Another status fails with a text taken from the body (below), never
// with the status itself; 401 is not refreshed. Other failures:
// kNotLoggedIn when signed out (nothing sent), the HTTP client's transport
// text, or its decoding text for a body that is not JSON. Nothing is stored.
// The caller holds CloudState.
#pragma once

#include <string>
#include <string_view>

#include "cloud/client.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud {

inline constexpr std::string_view kOnboardFailed = "Failed to start Stripe Connect onboarding";
inline constexpr std::string_view kBalanceFailed = "Failed to fetch balance";
inline constexpr std::string_view kRefreshFailed = "Failed to refresh Connect status";
inline constexpr std::string_view kDeleteFailed = "Delete failed";
inline constexpr std::string_view kNoOnboardingUrl = "Stripe returned no onboarding URL. Server response: ";

// The error text of a refused payout-account request: "detail" when the body
// has it, else "error" when it has that; the member's text if it is a JSON
// string, otherwise (and when it has neither) `fallback`.
std::string connect_error_message(const json& body, std::string_view fallback);

// The error text of a refused delete: "detail" if it is a JSON string, else
// kDeleteFailed.
std::string delete_error_message(const json& body);

// POST {} to "/developer/stripe/onboard" and log the status as
// "[connect_onboard]" (never the body, which holds the link). A success
// must carry a "url" that is neither null nor empty, or it fails with
// kNoOnboardingUrl followed by the reply as compact JSON. Refusal fallback:
// kOnboardFailed.
Result<json> get_connect_onboard_url(CloudClient& client);

// GET "/developer/balance". Refusal fallback: kBalanceFailed.
Result<json> connect_balance(CloudClient& client);

// POST {} to "/connect/refresh". Refusal fallback: kRefreshFailed.
Result<json> connect_refresh(CloudClient& client);

// DELETE "/developer/listings/" or "/developer/submissions/" followed by the
// id as one encoded path segment. Refusals: delete_error_message.
Result<json> delete_listing(CloudClient& client, std::string_view listing_id);
Result<json> delete_submission(CloudClient& client, std::string_view submission_id);

}  // namespace wexo::cloud
