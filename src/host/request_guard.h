// The lock on the loopback door.
//
// The host's HTTP server answers only its own page: a request must name the
// server's loopback address and port in Host (no DNS rebinding), carry no
// foreign Origin (no cross-site requests), prove the per-launch token by
// cookie or bearer header, and send state-changing bodies as JSON (which a
// cross-site form cannot). Pure functions over the request.
#pragma once

#include <string>
#include <string_view>

#include "host/asio.h"

namespace wexo::host {

using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// The name of the session cookie that the token login sets.
inline constexpr std::string_view kSessionCookie = "wexo_session";

struct ServerIdentity {
  unsigned short port = 0;
  std::string token;  // random, per launch
};

// The token of a "/?token=..." login request, or empty when the request is
// no such login.
std::string login_token(const HttpRequest& request);

// True when `candidate` equals the launch token (compared in constant time).
bool token_matches(const ServerIdentity& server, std::string_view candidate);

// True when Host, Origin and (for state-changing methods) Content-Type are
// acceptable: JSON, or raw bytes for an upload. Says nothing about the token.
bool is_same_origin_request(const HttpRequest& request, const ServerIdentity& server);

// True when the request carries the session cookie or the bearer header with
// the launch token.
bool is_authenticated(const HttpRequest& request, const ServerIdentity& server);

// The Set-Cookie value that the login answers with.
std::string session_cookie(const ServerIdentity& server);

}  // namespace wexo::host
