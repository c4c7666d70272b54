/*
 * Trades the stored refresh token for a new access token and proves the new one by fetching the
 * profile with it. try_refresh_token works directly on the client's session fields. It marks the
 * client logged in and saves only after the profile request is accepted. On false it does not
 * clear the session; that is left to the caller.
 */
#include "cloud/token_refresh.h"

#include <chrono>

#include "cloud/requests.h"
#include "common/json_depth.h"
#include "common/log.h"
#include "common/text.h"

namespace wexo::cloud {
namespace {

constexpr std::chrono::milliseconds kRefreshTimeout = std::chrono::seconds(8);
constexpr std::chrono::milliseconds kProfileTimeout = std::chrono::seconds(5);

struct IssuedTokens {
  std::string access_token;
  std::optional<std::string> refresh_token{};
};

// The tokens of a refresh reply. The first of "access_token" and "token"
// that the reply has decides: when it is not a text there is no new token.
std::optional<IssuedTokens> issued_tokens(const json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto access = reply.find("access_token");
  // "token" is tried only when "access_token" is absent: {"access_token": null, "token": "x"}
  // yields no tokens.
  if (access == reply.end()) access = reply.find("token");
  if (access == reply.end() || !access->is_string()) return std::nullopt;
  IssuedTokens tokens{.access_token = access->get<std::string>()};
  if (const std::optional<std::string_view> refresh = find_text(reply, "refresh_token")) {
    tokens.refresh_token = std::string(*refresh);
  }
  return tokens;
}

}  // namespace

bool try_refresh_token(CloudClient& client) {
  // An empty text counts as no token, so no request is spent on it.
  if (!client.refresh_token || client.refresh_token->empty()) {
    log::info("[Cloud] no refresh token available");
    return false;
  }
  log::info("[Cloud] attempting token refresh");
  Result<net::HttpResponse> reply =
      send_to_cloud(client, CloudService::Auth,
                    {.method = "POST",
                     .path = "/auth/refresh",
                     .body = json{{"refresh_token", *client.refresh_token}},
                     .timeout = kRefreshTimeout});
  if (!reply) {
    // This request has no bearer for send_to_cloud to mask; the secret travels in the body, so it
    // is masked here.
    log::warn("[Cloud] token refresh request failed: " + redact(reply.error(), *client.refresh_token));
    return false;
  }
  if (!is_success(reply->status)) {
    log::warn("[Cloud] token refresh returned " + net::status_with_reason(reply->status));
    return false;
  }
  if (reply->body_error) return false;  // a torn reply is not JSON
  const std::optional<IssuedTokens> tokens = issued_tokens(parse_or_null(reply->body));
  if (!tokens) return false;

  client.auth_token = tokens->access_token;
  // A reply may leave out the refresh token or send it empty; the current one then stays in use.
  if (tokens->refresh_token && !tokens->refresh_token->empty()) client.refresh_token = tokens->refresh_token;

  Result<net::HttpResponse> profile = get_with_token(client, "/auth/me", tokens->access_token, kProfileTimeout);
  if (!profile || !is_success(profile->status)) return false;
  // Only the status decides success. With a torn or unparsable profile the old account_info stays
  // and the refresh still succeeds.
  if (!profile->body_error) {
    if (Result<json> account = parse_json(profile->body)) client.account_info = std::move(*account);
  }
  client.logged_in = true;
  // Saved last, so that the file receives the new tokens and the profile together.
  client.save_auth();
  log::info("[Cloud] token refresh succeeded");
  return true;
}

}  // namespace wexo::cloud
