/*
 * Builds the paths and bodies of the marketplace requests and sends them, mostly through two
 * helpers: one for requests without the access token, one for signed-in requests. Both helpers
 * hand back the reply body and drop the status, so a refusal that the server words as JSON reaches
 * their callers as an ordinary value. The checkout sends its request itself because it needs the
 * status to turn a refusal into an error.
 */
#include "cloud/marketplace.h"

#include <utility>
#include <vector>

#include "cloud/requests.h"
#include "common/percent_encoding.h"

namespace wexo::cloud {
namespace {

constexpr std::string_view kSearchPath = "/marketplace/search";
constexpr std::string_view kListingsPath = "/marketplace/listings/";
constexpr std::string_view kReviewsTail = "/reviews";

// An error means that no JSON reply was obtained. A 404 with a JSON body still comes back as a
// value.
Result<json> public_get(CloudClient& client, std::string path) {
  Result<JsonReply> reply = send_for_json(client, CloudService::Api, {.method = "GET", .path = std::move(path)});
  if (!reply) return std::move(reply).take_error();
  return std::move(reply->body);
}

// Takes its strings and body by value so that they can be moved into the request; std::nullopt as
// `body` is for requests that carry none, such as the purchases GET.
Result<json> signed_in(CloudClient& client, std::string method, std::string path, std::optional<json> body) {
  Result<JsonReply> reply =
      send_signed_in_for_json(client, {.method = std::move(method), .path = std::move(path), .body = std::move(body)});
  if (!reply) return std::move(reply).take_error();
  return std::move(reply->body);
}

}  // namespace

std::string marketplace_search_path(const std::optional<std::string>& query,
                                    const std::optional<std::string>& category) {
  std::vector<std::string> parts;
  if (query) parts.push_back("q=" + percent_encode(*query));
  if (category) parts.push_back("category=" + percent_encode(*category));
  std::string path(kSearchPath);
  // The separator follows the position, not the parameter. A category "x" alone has index 0 and
  // gives "/marketplace/search?category=x"; with a query "a" before it the result is
  // "/marketplace/search?q=a&category=x".
  for (std::size_t i = 0; i < parts.size(); ++i) path += (i == 0 ? "?" : "&") + parts[i];
  return path;
}

std::string marketplace_listing_path(std::string_view listing_id, std::string_view tail) {
  return std::string(kListingsPath) + percent_encode_segment(listing_id) + std::string(tail);
}

json marketplace_review_body(std::uint8_t rating, const std::optional<std::string>& comment) {
  // The object has both keys in every case: rating 4 without a comment gives
  // {"comment":null,"rating":4}.
  return json{{"comment", comment ? json(*comment) : json(nullptr)}, {"rating", static_cast<unsigned>(rating)}};
}

std::string marketplace_purchase_error(const json& body) {
  if (body.is_object()) {
    auto member = body.find("detail");
    // The fallback depends on whether "detail" is present, not on its type. For {"detail": 5,
    // "error": "x"} the search stops at "detail", the string test below fails, and the whole body
    // becomes the text.
    if (member == body.end()) member = body.find("error");
    if (member != body.end() && member->is_string()) return member->get<std::string>();
  }
  // Written by the JSON parser from the server's bytes, so it serialises.
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<json> marketplace_search(CloudClient& client, const std::optional<std::string>& query,
                                const std::optional<std::string>& category) {
  return public_get(client, marketplace_search_path(query, category));
}

Result<json> listing_detail(CloudClient& client, std::string_view listing_id) {
  return public_get(client, marketplace_listing_path(listing_id));
}

Result<json> listing_reviews(CloudClient& client, std::string_view listing_id) {
  return public_get(client, marketplace_listing_path(listing_id, kReviewsTail));
}

Result<json> submit_review(CloudClient& client, std::string_view listing_id, std::uint8_t rating,
                           const std::optional<std::string>& comment) {
  return signed_in(client, "POST", marketplace_listing_path(listing_id, kReviewsTail),
                   marketplace_review_body(rating, comment));
}

Result<json> marketplace_purchase(CloudClient& client, const std::string& listing_id, const std::string& skill_id) {
  Result<JsonReply> reply = send_signed_in_for_json(
      client,
      {.method = "POST", .path = "/marketplace/checkout", .body = json{{"listing_id", listing_id}, {"skill_id", skill_id}}});
  if (!reply) return std::move(reply).take_error();
  // Tested before the body is returned, since the body alone does not tell the caller whether the
  // checkout was refused.
  if (!is_success(reply->status)) return fail(marketplace_purchase_error(reply->body));
  return std::move(reply->body);
}

Result<json> get_purchases(CloudClient& client) {
  return signed_in(client, "GET", "/marketplace/purchases", std::nullopt);
}

Result<json> marketplace_install(CloudClient& client, const std::string& skill_id) {
  return signed_in(client, "POST", "/marketplace/install", json{{"listing_id", skill_id}});
}

}  // namespace wexo::cloud
