#include "cloud/account.h"

#include <array>
#include <functional>
#include <optional>

#include "cloud/requests.h"
#include "common/json_depth.h"
#include "common/log.h"
#include "user_data/user_data.h"

namespace wexo::cloud {
namespace {

// POSTs `body` to `path` and gives the 2xx reply. A failure without a reply
// passes on its own text; another status becomes parse_error_message's text,
// logged as "[Cloud] OPERATION failed: ...".
Result<net::HttpResponse> post_to_auth(CloudClient& client, std::string_view operation, std::string path, json body) {
  Result<net::HttpResponse> reply =
      send_to_cloud(client, CloudService::Auth, {.method = "POST", .path = std::move(path), .body = std::move(body)});
  if (!reply) return reply;
  if (!is_success(reply->status)) {
    const std::string body_text = reply->body_error ? std::string() : reply->body;
    const std::string message = CloudClient::parse_error_message(body_text, reply->status);
    log::error("[Cloud] " + std::string(operation) + " failed: " + message);
    return fail(message);
  }
  return reply;
}

// The reply body as JSON, or the parser's (or the transfer's) failure.
Result<json> reply_json(const net::HttpResponse& reply) {
  if (reply.body_error) return fail(*reply.body_error);
  return parse_json(reply.body);
}

// How one session-establishing operation reads its reply.
struct SignInKind {
  std::string_view operation;                      // in "[Cloud] OPERATION failed/: success for"
  std::string_view path;
  std::array<std::string_view, 2> profile_members;  // the first one present is the profile
  bool may_require_verification = false;           // the reply may ask for the e-mail to be verified first
};

constexpr SignInKind kLogin{"login", "/auth/login", {"account", "user"}};
constexpr SignInKind kRegister{"register", "/auth/register", {"account", "user"}, true};
constexpr SignInKind kVerifyEmail{"verify_email", "/auth/verify-email", {"user", "account"}};

using FallbackProfile = std::function<json(const std::string& token)>;

// The non-empty access token of a sign-in reply: the first of "access_token"
// and "token" that it has, which must be a text.
std::optional<std::string> access_token_of(const json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto member = reply.find("access_token");
  if (member == reply.end()) member = reply.find("token");
  if (member == reply.end() || !member->is_string() || member->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return member->get<std::string>();
}

// Establishes the session of a 2xx sign-in reply `reply`: refuses one
// without an access token before anything changes, runs the data guard with
// the profile, then sets and saves the session. `fallback_profile` gives the
// profile when the reply names none.
Result<json> establish_session(CloudClient& client, const SignInKind& kind, const json& reply, const std::string& email,
                               const FallbackProfile& fallback_profile) {
  std::optional<std::string> token = access_token_of(reply);
  if (!token) {
    log::error("[Cloud] " + std::string(kind.operation) + " failed: " + std::string(kNoAccessToken));
    return fail(std::string(kNoAccessToken));
  }
  std::optional<json> profile;
  for (std::string_view member : kind.profile_members) {
    if (const auto it = reply.find(member); it != reply.end()) {
      profile = *it;
      break;
    }
  }
  if (!profile) profile = fallback_profile(*token);

  user_data::on_login(*profile);  // may wipe another user's data: before anything new is written

  client.auth_token = std::move(*token);
  // The refresh token is this sign-in's or none: one left by an earlier
  // session (perhaps another user's) must not bring that session back at the
  // next refresh.
  const auto refresh = reply.find("refresh_token");
  client.refresh_token = refresh != reply.end() && refresh->is_string()
                             ? std::optional<std::string>(refresh->get<std::string>())
                             : std::nullopt;
  client.logged_in = true;
  client.account_info = *profile;
  client.save_auth();
  log::info("[Cloud] " + std::string(kind.operation) + ": success for " + email);
  return json{{"status", "ok"}, {"account", std::move(*profile)}};
}

// Sends the sign-in request of `kind` and establishes its session, unless a
// registration's reply asks for verification first.
Result<json> sign_in(CloudClient& client, const SignInKind& kind, json body, const std::string& email,
                     const FallbackProfile& fallback_profile) {
  Result<net::HttpResponse> reply = post_to_auth(client, kind.operation, std::string(kind.path), std::move(body));
  if (!reply) return std::move(reply).take_error();
  Result<json> reply_body = reply_json(*reply);
  if (!reply_body) return reply_body;
  if (kind.may_require_verification && reply_body->is_object() &&
      reply_body->value("verification_required", json()) == json(true)) {
    log::info("[Cloud] " + std::string(kind.operation) + ": verification email sent to " + email);
    json waiting{{"status", "verification_required"}, {"email", email}};
    // A cloud that does not mail its codes ("terminal": Wexo's own account server prints them) says so.
    if (const auto delivery = reply_body->find("code_delivery");
        delivery != reply_body->end() && delivery->is_string()) {
      waiting["code_delivery"] = *delivery;
    }
    return waiting;
  }
  return establish_session(client, kind, *reply_body, email, fallback_profile);
}

json email_only(const std::string& email) { return json{{"email", email}}; }

// The profile from "/auth/me" with the new token, or {"email"} when that
// request fails in any way.
json profile_from_me(CloudClient& client, const std::string& token, const std::string& email) {
  Result<net::HttpResponse> reply = get_with_token(client, "/auth/me", token);
  if (!reply || !is_success(reply->status) || reply->body_error) return email_only(email);
  Result<json> profile = parse_json(reply->body);
  return profile ? std::move(*profile) : email_only(email);
}

Result<json> status_ok(const Result<net::HttpResponse>& reply) {
  if (!reply) return fail(reply.error());
  return json{{"status", "ok"}};
}

}  // namespace

Result<json> login(CloudClient& client, const std::string& email, const std::string& password) {
  return sign_in(client, kLogin, {{"email", email}, {"password", password}}, email,
                 [&](const std::string& token) { return profile_from_me(client, token, email); });
}

Result<json> register_account(CloudClient& client, const std::string& email, const std::string& password,
                              const std::string& display_name) {
  return sign_in(client, kRegister, {{"email", email}, {"password", password}, {"name", display_name}}, email,
                 [&](const std::string&) { return json{{"email", email}, {"name", display_name}}; });
}

Result<json> verify_email(CloudClient& client, const std::string& email, const std::string& code) {
  return sign_in(client, kVerifyEmail, {{"email", email}, {"code", code}}, email,
                 [&](const std::string&) { return email_only(email); });
}

Result<json> resend_code(CloudClient& client, const std::string& email, const std::string& purpose) {
  return status_ok(post_to_auth(client, "resend_code", "/auth/resend-code", {{"email", email}, {"purpose", purpose}}));
}

Result<json> forgot_password(CloudClient& client, const std::string& email) {
  return status_ok(post_to_auth(client, "forgot_password", "/auth/forgot-password", {{"email", email}}));
}

Result<json> reset_password(CloudClient& client, const std::string& email, const std::string& code,
                            const std::string& new_password) {
  return status_ok(post_to_auth(client, "reset_password", "/auth/reset-password",
                                {{"email", email}, {"code", code}, {"newPassword", new_password}}));
}

}  // namespace wexo::cloud
