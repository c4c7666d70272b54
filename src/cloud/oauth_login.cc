#include "cloud/oauth_login.h"

#include "cloud/requests.h"
#include "common/json_depth.h"
#include "common/log.h"
#include "user_data/user_data.h"

namespace wexo::cloud {
namespace {

// The refusal's "detail" text when the body is JSON holding one, else the
// status with its reason phrase.
std::string refusal_message(const net::HttpResponse& reply) {
  // A body that did not arrive whole counts as no body.
  const std::string_view body = reply.body_error ? std::string_view() : std::string_view(reply.body);
  const json parsed = parse_or_null(body);
  if (parsed.is_object()) {
    if (const auto detail = parsed.find("detail"); detail != parsed.end() && detail->is_string()) {
      return detail->get<std::string>();
    }
  }
  return CloudClient::parse_error_message("", reply.status);
}

}  // namespace

Result<json> oauth_login(CloudClient& client, const std::string& access_token, const std::string& refresh_token) {
  log::info("[Cloud] oauth_login: verifying tokens with cloud API");
  auto reply = get_with_token(client, "/auth/me", access_token);
  if (!reply) return std::move(reply).take_error();
  if (!is_success(reply->status)) {
    std::string message = refusal_message(*reply);
    log::warn("[Cloud] oauth_login: verification failed: " + message);
    return fail(std::move(message));
  }
  if (reply->body_error) return fail(*reply->body_error);
  Result<json> read = parse_json(reply->body);
  if (!read) {
    return fail("invalid profile in reply: the body is " + (read.error() == too_deep_reason() ? read.error() : "not JSON"));
  }
  json profile = std::move(*read);
  log::info("[Cloud] oauth_login: verified");

  // Before anything is kept: a different user's local data goes first.
  user_data::on_login(profile);
  client.auth_token = access_token;
  client.refresh_token = refresh_token;
  client.logged_in = true;
  client.account_info = profile;
  client.save_auth();
  return json{{"account", std::move(profile)}, {"status", "ok"}};
}

}  // namespace wexo::cloud
