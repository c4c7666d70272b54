/*
 * Runs the seller's payout and delete requests as the signed-in user. Balance, refresh and the two
 * deletes go through exchange, which turns a refusing status into an error text, and body_of,
 * which drops the status from a success. Onboarding sends its request directly, because it also
 * logs the status and inspects the body. What differs between the operations is the path and the
 * function that reads the error text.
 */
#include "cloud/seller.h"

#include <functional>
#include <optional>
#include <utility>

#include "cloud/requests.h"
#include "common/log.h"
#include "common/percent_encoding.h"

namespace wexo::cloud {
namespace {

using ErrorText = std::function<std::string(const json& body)>;

// Sends the request and answers a 2xx body; any other status fails with
// `error_text` of the body.
Result<JsonReply> exchange(CloudClient& client, CloudRequest request, const ErrorText& error_text) {
  Result<JsonReply> reply = send_signed_in_for_json(client, std::move(request));
  if (!reply) return reply;
  // `error_text` sees only the body of a refusal; transport and decoding errors have already
  // returned with their own text.
  if (!is_success(reply->status)) return fail(error_text(reply->body));
  return reply;
}

Result<json> body_of(Result<JsonReply> reply) {
  if (!reply) return std::move(reply).take_error();
  return std::move(reply->body);
}

// The returned function keeps a view of `fallback`, not a copy, so the text must outlive it. The
// callers pass constants.
ErrorText connect_error(std::string_view fallback) {
  return [fallback](const json& body) { return connect_error_message(body, fallback); };
}

// Refuses a missing, null or empty "url". A value of another type, such as a number, still counts
// as present.
bool has_usable_url(const json& reply) {
  if (!reply.is_object()) return false;
  const auto url = reply.find("url");
  return url != reply.end() && !url->is_null() && *url != json("");
}

// `folder` must end in a slash. The id is encoded so that a slash or question mark inside it
// cannot change which path is addressed.
Result<json> delete_at(CloudClient& client, std::string_view folder, std::string_view id) {
  return body_of(exchange(client, {.method = "DELETE", .path = std::string(folder) + percent_encode_segment(id)},
                          delete_error_message));
}

}  // namespace

std::string connect_error_message(const json& body, std::string_view fallback) {
  if (body.is_object()) {
    auto member = body.find("detail");
    // "error" is consulted only when "detail" is absent: {"detail": null, "error": "x"} gives the
    // fallback, not "x".
    if (member == body.end()) member = body.find("error");
    if (member != body.end()) return member->is_string() ? member->get<std::string>() : std::string(fallback);
  }
  return std::string(fallback);
}

std::string delete_error_message(const json& body) {
  // Unlike connect_error_message, this ignores "error": {"error": "x"} gives kDeleteFailed.
  if (const std::optional<std::string_view> detail = find_text(body, "detail")) return std::string(*detail);
  return std::string(kDeleteFailed);
}

Result<json> get_connect_onboard_url(CloudClient& client) {
  Result<JsonReply> reply = send_signed_in_for_json(
      client, {.method = "POST", .path = "/developer/stripe/onboard", .body = json::object()});
  if (!reply) return std::move(reply).take_error();
  // Logged before the status is judged, so refusals leave a trace too.
  log::info("[connect_onboard] reply status " + std::to_string(reply->status));
  if (!is_success(reply->status)) return fail(connect_error_message(reply->body, kOnboardFailed));
  if (!has_usable_url(reply->body)) {
    // Written by the JSON parser from the server's bytes, so it serialises.
    return fail(std::string(kNoOnboardingUrl) + reply->body.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  return std::move(reply->body);
}

Result<json> connect_balance(CloudClient& client) {
  return body_of(exchange(client, {.method = "GET", .path = "/developer/balance"}, connect_error(kBalanceFailed)));
}

Result<json> connect_refresh(CloudClient& client) {
  return body_of(exchange(client, {.method = "POST", .path = "/connect/refresh", .body = json::object()},
                          connect_error(kRefreshFailed)));
}

Result<json> delete_listing(CloudClient& client, std::string_view listing_id) {
  return delete_at(client, "/developer/listings/", listing_id);
}

Result<json> delete_submission(CloudClient& client, std::string_view submission_id) {
  return delete_at(client, "/developer/submissions/", submission_id);
}

}  // namespace wexo::cloud
