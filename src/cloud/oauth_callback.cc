/*
 * Answers a browser return on the loopback port and decides what, if anything, it hands over.
 * start_callback_server binds a port and passes requests to answer_request, which sorts them by
 * method and path and sends callbacks on to answer_callback. There the state is compared before
 * any other value is looked up, then comes an error, then the tokens. A reply without a delivery
 * leaves the receiver waiting, while an OAuthError or OAuthTokens is its result. The expected
 * state lives in the handler that the server keeps.
 */
#include "cloud/oauth_callback.h"

#include <openssl/crypto.h>

#include <unordered_map>

#include "common/embedded.h"
#include "common/log.h"
#include "common/text.h"
#include "host/loopback_server.h"
#include "teller/callback.h"

// The success page shares the bank link's look.
extern "C" const char wexo_bank_look_css[], wexo_bank_look_css_end[];
extern "C" const char wexo_oauth_success_html[], wexo_oauth_success_html_end[];
extern "C" const char wexo_oauth_error_html[], wexo_oauth_error_html_end[];

namespace wexo::cloud::oauth_callback {
namespace {

using host::HttpRequest;
namespace http = host::http;

constexpr std::string_view kCallbackPath = "/auth/callback";
constexpr std::string_view kStateMismatch = "State mismatch (403)";

using QueryParams = std::unordered_map<std::string, std::string>;

const std::string& success_page() {
  // Built on the first call and kept for the process, so the returned reference stays valid.
  static const std::string page =
      replace_all(embedded_text(wexo_oauth_success_html, wexo_oauth_success_html_end), "__LOOK__",
                  embedded_text(wexo_bank_look_css, wexo_bank_look_css_end));
  return page;
}

// Length first, then the bytes without an early exit, so that the time
// taken says nothing about how much of a guess was right.
bool same_state(std::string_view given, std::string_view expected) {
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// The pointer leads into params and holds only while that map is unchanged. Null means the key is
// absent, which an empty value is not.
const std::string* find_param(const QueryParams& params, const std::string& key) {
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &it->second;
}

std::string param_or_empty(const QueryParams& params, const std::string& key) {
  const std::string* value = find_param(params, key);
  return value ? *value : std::string();
}

CallbackReply error_reply(std::string message) {
  CallbackReply reply{host::loopback_html(http::status::bad_request, error_html(message)), std::nullopt};
  // The message is moved only after error_html has read it for the page; the other way round would
  // leave the page without its text.
  reply.delivery = OAuthError{std::move(message)};
  return reply;
}

CallbackReply answer_callback(std::string_view target, std::string_view expected_state) {
  QueryParams params = teller::callback::parse_query_params(target);
  struct Wipe {  // the tokens are among the values
    QueryParams& params;
    // Runs on each return below, after the reply is built and before params itself is destroyed,
    // because wipe is declared after it. What goes into the reply must therefore be a copy, as
    // param_or_empty makes, not a view into the map.
    ~Wipe() {
      for (auto& [key, value] : params) {
        if (!value.empty()) OPENSSL_cleanse(value.data(), value.size());
      }
    }
  } wipe{params};

  const std::string* state = find_param(params, "state");
  // A missing, an empty and a wrong state end alike, with no delivery, so a stray request does not
  // end the attempt that is waiting. The empty test also means that an empty expected_state
  // accepts nothing.
  if (!state || state->empty() || !same_state(*state, expected_state)) {
    log::warn("[OAuthCallback] CSRF state mismatch \u2014 rejecting callback");
    return {host::loopback_plain(http::status::forbidden, std::string(kStateMismatch)),
            std::nullopt};
  }
  // An error parameter decides even when its value is empty or tokens came along. With
  // error=access_denied and no description the message is "OAuth error: access_denied"; with the
  // description "Cancelled" it is just that.
  if (const std::string* error = find_param(params, "error")) {
    const std::string description = param_or_empty(params, "error_description");
    return error_reply(description.empty() ? "OAuth error: " + *error : description);
  }
  OAuthTokens tokens{param_or_empty(params, "access_token"), param_or_empty(params, "refresh_token")};
  // A return without an access token is no sign-in: saying so at once spares
  // the user a success page and a wait that can only end in a time-out.
  if (tokens.access_token.empty()) return error_reply("no access token in reply");
  return {host::loopback_html(http::status::ok, success_page()), std::move(tokens)};
}

}  // namespace

std::string error_html(std::string_view message) {
  return replace_all(embedded_text(wexo_oauth_error_html, wexo_oauth_error_html_end), "__MESSAGE__",
                     escape_html(message));
}

CallbackReply answer_request(const HttpRequest& request, std::string_view expected_state) {
  const std::string_view method = request.method_string();
  const std::string_view target = request.target().empty() ? std::string_view("/") : request.target();
  // The browser reaches the callback by a top-level navigation, so the
  // preflight needs no cross-origin grants.
  if (method == "OPTIONS") return {host::loopback_plain(http::status::no_content), std::nullopt};
  if (method != "GET" && method != "POST") return {host::loopback_plain(http::status::bad_request), std::nullopt};
  if (target == "/favicon.ico") return {host::loopback_plain(http::status::no_content), std::nullopt};
  // The target still carries its query, as in "/auth/callback?state=abc", so the path is matched
  // as a prefix. The favicon test above compares the whole target: "/favicon.ico?v=1" ends in the
  // 404.
  if (target.starts_with(kCallbackPath)) return answer_callback(target, expected_state);
  return {host::loopback_plain(http::status::not_found), std::nullopt};
}

Result<StartedCallbackServer> start_callback_server(host::net::io_context& io, std::string state,
                                                    std::chrono::seconds lifetime) {
  auto bound = host::bind_loopback_port(io, kFirstPort, kLastPort, "OAuth callback server");
  if (!bound) return std::move(bound).take_error();

  // Read before *bound is moved into the server below.
  const std::uint16_t port = bound->port;
  // The handler owns the state, since requests arrive after this function has returned;
  // answer_request only borrows it as a view.
  auto channel = host::serve_hand_over<OAuthCallbackResult>(
      io, std::move(*bound), {.log_tag = "[OAuthCallback]", .lifetime = lifetime},
      [state = std::move(state)](const HttpRequest& request) { return answer_request(request, state); });
  return StartedCallbackServer{port, std::move(channel)};
}

}  // namespace wexo::cloud::oauth_callback
