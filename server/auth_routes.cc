/*
 * Answers the account endpoints by passing JSON texts to the account calls and shaping what comes
 * back. The POST handlers hand with_members a list of member names and a lambda; the checked texts
 * arrive as v in the listed order, so v[0] belongs to the first name. A refusal on the way becomes
 * the reply and the account call is not made. Otherwise shaped_reply gets the call's outcome with
 * a second lambda that builds the JSON from the success value. get_me reads no body and goes
 * through signed_in_account, which the household routes call too.
 */
#include "server/auth_routes.h"

#include <array>

#include "common/text.h"
#include "server/json_body.h"
#include "server/passwords.h"
#include "server/replies.h"
#include "server/request_parts.h"

namespace wexo::server {
namespace {

// The longest text, in bytes, that each member of these bodies may hold;
// the domain checks the finer rules (an address's form, a name's characters).
constexpr std::array<std::pair<std::string_view, std::size_t>, 7> kMemberLimits{{
    {"email", 320},
    {"password", kMaxPasswordBytes},
    {"newPassword", kMaxPasswordBytes},
    {"name", 4 * kMaxNameCharacters},
    {"code", 32},
    {"purpose", 32},
    {"refresh_token", 256},
}};

// Searches the table by exact name. A key without a row gets 0, so a member added to a handler
// needs a row in kMemberLimits as well.
std::size_t member_limit(std::string_view key) {
  for (const auto& [name, limit] : kMemberLimits) {
    if (name == key) return limit;
  }
  return 0;
}

// Reads the body's text members `keys` in order and calls `then` with
// them, or answers the first refusal.
template <std::size_t N, class Then>
Response with_members(const RoutedRequest& in, const std::array<std::string_view, N>& keys, Then&& then) {
  auto body = read_json_object(in.request.body());
  if (!body.ok()) return refusal_reply(in.request, body.refusal());
  std::array<std::string, N> values;
  // The first unacceptable member ends the request: when email and password are both bad, the
  // refusal is about the email, because it is listed first.
  for (std::size_t i = 0; i < N; ++i) {
    auto value = required_text(body.value(), keys[i], member_limit(keys[i]));
    if (!value.ok()) return refusal_reply(in.request, value.refusal());
    values[i] = std::move(value.value());
  }
  // Both arguments are locals of this call, so `then` must be done with them when it returns.
  return then(body.value(), values);
}

// The doubled braces matter: the JSON library turns a list of pairs that start with a text into an
// object, here {"status":"ok"}. The lambdas return it by value, so each reply gets its own copy.
const json kStatusOk = {{"status", "ok"}};

// The tokens, and the profile under `profile_key` ("user" after a
// verification, "account" after a sign-in: the member each reply is read by).
json sign_in_json(const SignIn& s, std::string_view profile_key) {
  json reply = {{"access_token", s.tokens.access_token}, {"refresh_token", s.tokens.refresh_token}};
  reply[std::string(profile_key)] = profile_json(s.account);
  return reply;
}

// Success brings no tokens; the client gets them from post_verify_email once it sends the code.
Response post_register(const RoutedRequest& in, Services& services) {
  return with_members<2>(in, {"email", "password"}, [&](const json& body, const auto& v) {
    // Read in here rather than through `keys` because the name is optional. It is checked after
    // the two required members, so a bad email is reported before a bad name.
    auto name = optional_text(body, "name", member_limit("name"));
    if (!name.ok()) return refusal_reply(in.request, name.refusal());
    return shaped_reply(in.request, register_account(services.auth, v[0], v[1], name.value(), in.client),
                        [](const std::string& email) {
                          // This server prints its codes instead of mailing them; the desktop says where to look.
                          return json{{"verification_required", true}, {"email", email}, {"code_delivery", "terminal"}};
                        });
  });
}

// A correct code signs the account in at once: the success value is a SignIn, as after a login,
// and only the profile's key differs.
Response post_verify_email(const RoutedRequest& in, Services& services) {
  return with_members<2>(in, {"email", "code"}, [&](const json&, const auto& v) {
    return shaped_reply(in.request, verify_email(services.auth, v[0], v[1], in.client),
                        [](const SignIn& s) { return sign_in_json(s, "user"); });
  });
}

Response post_login(const RoutedRequest& in, Services& services) {
  return with_members<2>(in, {"email", "password"}, [&](const json&, const auto& v) {
    return shaped_reply(in.request, login(services.auth, v[0], v[1], in.client),
                        [](const SignIn& s) { return sign_in_json(s, "account"); });
  });
}

// The purpose is a text from the client and is mapped before a code is asked for: "signup_verify"
// and "verify" both become CodePurpose::Verify, while "other" is answered with 400 and
// send_new_code is not called.
Response post_resend_code(const RoutedRequest& in, Services& services) {
  return with_members<2>(in, {"email", "purpose"}, [&](const json&, const auto& v) {
    const std::optional<CodePurpose> purpose = code_purpose_named(v[1]);
    if (!purpose) {
      return refusal_reply(in.request, refuse(400, "INVALID_PURPOSE",
                                              "The purpose must be \"signup_verify\" or \"password_reset\"."));
    }
    return shaped_reply(in.request, send_new_code(services.auth, v[0], *purpose, in.client), [](Done) { return kStatusOk; });
  });
}

// Makes the same call as post_resend_code does for "password_reset", with the purpose fixed here.
Response post_forgot_password(const RoutedRequest& in, Services& services) {
  return with_members<1>(in, {"email"}, [&](const json&, const auto& v) {
    return shaped_reply(in.request, send_new_code(services.auth, v[0], CodePurpose::Reset, in.client),
                        [](Done) { return kStatusOk; });
  });
}

Response post_reset_password(const RoutedRequest& in, Services& services) {
  // The order of this list must match the arguments of reset_password below: all three are
  // strings, so a swap would still compile.
  return with_members<3>(in, {"email", "code", "newPassword"}, [&](const json&, const auto& v) {
    return shaped_reply(in.request, reset_password(services.auth, v[0], v[1], v[2], in.client), [](Done) { return kStatusOk; });
  });
}

// The refresh token in the body is the credential here; no bearer token is read. The reply holds
// the pair that refresh_tokens returns, without a profile.
Response post_refresh(const RoutedRequest& in, Services& services) {
  return with_members<1>(in, {"refresh_token"}, [&](const json&, const auto& v) {
    return shaped_reply(in.request, refresh_tokens(services.auth, v[0]), [](const TokenPair& t) {
      return json{{"access_token", t.access_token}, {"refresh_token", t.refresh_token}};
    });
  });
}

Response get_me(const RoutedRequest& in, Services& services) {
  return shaped_reply(in.request, signed_in_account(in.request, services),
                      [](const Account& account) { return profile_json(account); });
}

}  // namespace

// Makes no check of its own on the header: what bearer_token returns goes straight to
// account_of_access_token, which decides.
Outcome<Account> signed_in_account(const Request& request, Services& services) {
  return account_of_access_token(services.auth, bearer_token(request));
}

// These paths also fit the pattern /auth/:provider of browser_sign_in_routes, so the router's
// choice between a fixed path and a pattern decides which handler answers.
std::vector<Route> auth_routes() {
  return {
      {http::verb::post, "/auth/register", post_register},
      {http::verb::post, "/auth/verify-email", post_verify_email},
      {http::verb::post, "/auth/login", post_login},
      {http::verb::post, "/auth/resend-code", post_resend_code},
      {http::verb::post, "/auth/forgot-password", post_forgot_password},
      {http::verb::post, "/auth/reset-password", post_reset_password},
      {http::verb::post, "/auth/refresh", post_refresh},
      {http::verb::get, "/auth/me", get_me},
  };
}

}  // namespace wexo::server
