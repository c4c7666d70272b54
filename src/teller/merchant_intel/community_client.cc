/*
 * Makes the pull and the contribute request of the profile exchange, each with the client's access
 * token as bearer. Without a token neither function sends anything. A pull turns its failures into
 * an empty list, while a push hands its failure back to the caller.
 */
#include "teller/merchant_intel/community_client.h"

#include "cloud/requests.h"
#include "common/log.h"
#include "common/percent_encoding.h"

namespace wexo::teller::merchant_intel {
namespace {

// The access token when one is held.
std::optional<std::string> token_of(const cloud::CloudClient& client) {
  // An empty token counts as no sign-in, so no request goes out with a blank bearer.
  if (!client.auth_token || client.auth_token->empty()) return std::nullopt;
  return client.auth_token;
}

}  // namespace

std::vector<json> pull_merchant_profiles(cloud::CloudClient& client, const std::string& since) {
  const std::optional<std::string> token = token_of(client);
  if (!token) return {};
  Result<net::HttpResponse> reply = cloud::send_to_cloud(
      client, cloud::CloudService::Api,
      {.method = "GET", .path = "/intel/pull?since=" + percent_encode(since), .bearer = *token});
  if (!reply) {
    log::warn("[Cloud] intel pull network error: " + reply.error());
    return {};
  }
  if (!cloud::is_success(reply->status)) return {};
  std::vector<json> profiles;
  // A body that could not be read or parsed becomes null, fails the object test and leaves the
  // list empty; the log below then reports 0 profiles.
  json body = reply->body_error ? json(nullptr) : parse_or_null(reply->body);
  if (body.is_object()) {
    const auto found = body.find("profiles");
    if (found != body.end() && found->is_array()) {
      for (json& profile : *found) profiles.push_back(std::move(profile));
    }
  }
  log::info("[Cloud] pulled " + std::to_string(profiles.size()) + " community profiles");
  return profiles;
}

Status push_merchant_profiles(cloud::CloudClient& client, const std::vector<json>& profiles) {
  const std::optional<std::string> token = token_of(client);
  if (!token) return fail(std::string(kNoAuthToken));
  Result<net::HttpResponse> reply =
      cloud::send_to_cloud(client, cloud::CloudService::Api,
                           {.method = "POST", .path = "/intel/contribute",
                            .body = json{{"profiles", profiles}}, .bearer = *token});
  if (!reply) return std::move(reply).take_error();
  if (!cloud::is_success(reply->status)) {
    // When the body could not be read, the message ends after the dash; the status is still
    // reported.
    const std::string body = reply->body_error ? std::string() : reply->body;
    return fail("Intel contribute failed: " + net::status_with_reason(reply->status) + " \u2014 " + body);
  }
  log::info("[Cloud] pushed " + std::to_string(profiles.size()) + " merchant profiles");
  return {};
}

}  // namespace wexo::teller::merchant_intel
