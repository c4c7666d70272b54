// The browser sign-in's callback server: a short-lived HTTP server on
// 127.0.0.1 that receives the browser's return from the cloud's sign-in page
// with the tokens (or an error) in the query, checks its state against the
// attempt's, answers with a small page and hands the result over once.
//
// Answers (methods compared exactly; see host/loopback_server.h for how
// requests are read; every answer closes its connection):
//   OPTIONS anything                    204
//   GET|POST /favicon.ico               204
//   GET|POST /auth/callback...          the callback: 403 "State mismatch (403)"
//                                       on a wrong state, the error page (400)
//                                       for an error or a missing access
//                                       token, else the success page (200)
//   GET|POST anything else              404
//   any other method                    400
// A successful hand-over does not close the port: later callbacks still get
// their pages until the lifetime is up.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"
#include "host/asio.h"
#include "host/one_shot.h"
#include "host/request_guard.h"

namespace wexo::cloud::oauth_callback {

inline constexpr std::uint16_t kFirstPort = 17343;
inline constexpr std::uint16_t kLastPort = 17352;

struct OAuthTokens {
  std::string access_token;
  std::string refresh_token;  // may be empty
};
struct OAuthError {
  std::string message;
};
// What one browser return hands over: the tokens, or why there are none.
using OAuthCallbackResult = std::variant<OAuthTokens, OAuthError>;

// Closes when the server and its last connection are gone without a
// hand-over.
using OAuthChannel = host::OneShot<OAuthCallbackResult>;

struct StartedCallbackServer {
  std::uint16_t port = 0;
  std::shared_ptr<OAuthChannel> channel;  // the receiving side
};

// Binds the first free port of 17343-17352 on 127.0.0.1 and serves on `io`
// for `lifetime`, accepting only callbacks that carry `state`. Fails with
// "Could not bind OAuth callback server to any port in 17343-17352" or the
// socket's message.
Result<StartedCallbackServer> start_callback_server(host::net::io_context& io, std::string state,
                                                    std::chrono::seconds lifetime);

// The sign-in error page with `message` as its escaped text.
std::string error_html(std::string_view message);

// The answer to one request, and what it hands over; for the server and for
// tests. Pure.
struct CallbackReply {
  host::HttpResponse response;
  std::optional<OAuthCallbackResult> delivery;
};
CallbackReply answer_request(const host::HttpRequest& request, std::string_view expected_state);

}  // namespace wexo::cloud::oauth_callback
