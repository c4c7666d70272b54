/*
 * Checks whether a request was made by the server's own page and whether its sender holds the
 * server's token. A token arrives in the address of a GET, in the session cookie or in an
 * Authorization header, and token_matches judges the latter two for is_authenticated. The origin
 * check is separate and looks at no token. Nothing is stored here: the answers follow from the
 * request and the ServerIdentity.
 */
#include "host/request_guard.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>

#include "common/text.h"

namespace wexo::host {
namespace {

bool is_own_authority(std::string_view authority, const ServerIdentity& server) {
  const std::string port = std::to_string(server.port);
  const std::string value = ascii_lower(authority);
  return value == "127.0.0.1:" + port || value == "localhost:" + port;
}

bool is_safe_method(http::verb method) {
  return method == http::verb::get || method == http::verb::head || method == http::verb::options;
}

// True when the Content-Type `value` names `type`, with or without
// parameters ("application/json; charset=utf-8").
bool is_media_type(std::string_view value, std::string_view type) {
  const auto semicolon = value.find(';');
  return ascii_lower(trim_http_space(value.substr(0, semicolon))) == type;
}

// Looking up "b" in "a=1; b=2" passes over the first pair and answers "2". The first match wins,
// and an absent cookie gives an empty string.
std::string cookie_value(const HttpRequest& request, std::string_view name) {
  const auto header = request.find(http::field::cookie);
  if (header == request.end()) return {};
  std::string_view cookies = header->value();
  while (!cookies.empty()) {
    const auto end = cookies.find(';');
    std::string_view pair = trim_http_space(cookies.substr(0, end));
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return std::string(pair.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    cookies.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace

std::string login_token(const HttpRequest& request) {
  constexpr std::string_view prefix = "/?token=";
  const std::string_view target = request.target();
  if (request.method() != http::verb::get || !target.starts_with(prefix)) return {};
  const std::string_view token = target.substr(prefix.size());
  return token.find('&') == std::string_view::npos ? std::string(token) : std::string();
}

// An empty server token matches nothing, so the empty string returned for a missing cookie cannot
// pass. Sizes are compared first because CRYPTO_memcmp reads the same length from both sides.
bool token_matches(const ServerIdentity& server, std::string_view candidate) {
  return !server.token.empty() && candidate.size() == server.token.size() &&
         CRYPTO_memcmp(candidate.data(), server.token.data(), candidate.size()) == 0;
}

bool is_same_origin_request(const HttpRequest& request, const ServerIdentity& server) {
  const auto host = request.find(http::field::host);
  if (host == request.end() || !is_own_authority(host->value(), server)) return false;

  // A request without Origin is judged by its Host here, since browsers omit the header on
  // ordinary navigations; the origin "null" lacks the scheme and is refused.
  if (const auto origin = request.find(http::field::origin); origin != request.end()) {
    constexpr std::string_view scheme = "http://";
    const std::string value = ascii_lower(origin->value());
    if (!value.starts_with(scheme) || !is_own_authority(std::string_view(value).substr(scheme.size()), server)) {
      return false;
    }
  }

  if (!is_safe_method(request.method())) {
    // Both types need a preflight that this server never grants, so no other
    // site can send them; a form can send neither.
    const auto type = request.find(http::field::content_type);
    if (type == request.end()) return false;
    const bool upload = request.target() == "/__ipc/upload";
    if (!is_media_type(type->value(), "application/json") &&
        !(upload && is_media_type(type->value(), "application/octet-stream"))) {
      return false;
    }
  }
  return true;
}

bool is_authenticated(const HttpRequest& request, const ServerIdentity& server) {
  if (token_matches(server, cookie_value(request, kSessionCookie))) return true;
  const auto authorization = request.find(http::field::authorization);
  if (authorization == request.end()) return false;
  constexpr std::string_view bearer = "Bearer ";
  const std::string_view value = authorization->value();
  return value.starts_with(bearer) && token_matches(server, value.substr(bearer.size()));
}

// The name must stay the one is_authenticated looks up. HttpOnly hides the token from page
// scripts.
std::string session_cookie(const ServerIdentity& server) {
  return std::string(kSessionCookie) + "=" + server.token + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace wexo::host
