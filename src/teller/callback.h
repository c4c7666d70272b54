// The bank-link loopback server: a short-lived HTTP server on 127.0.0.1 that
// serves the connect page (which loads the provider's connect widget), takes
// the widget's result as a form post checked against a per-link random
// state, and hands it once to the waiting side through a one-shot channel.
//
// Routes (methods compared exactly):
//   GET  /teller/start, /teller/start?...   200 the connect page
//   GET  /teller/callback...                200 the success page
//   GET  /favicon.ico                       204
//   GET  anything else                      404
//   POST /teller/callback...                the callback: 403 on a wrong state, else 200 "OK"
//   anything else                           405
// A request whose Host is not "127.0.0.1:<port>" gets 403 (no DNS rebinding).
// The server closes its port when its time is up, also after a successful
// callback (see host/loopback_server.h for how requests are read).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/result.h"
#include "host/asio.h"
#include "host/one_shot.h"
#include "host/request_guard.h"
#include "teller/records.h"

namespace wexo::teller::callback {

inline constexpr std::uint16_t kFirstPort = 17360;
inline constexpr std::uint16_t kLastPort = 17369;

// The one-shot channel between the server and the enrollment waiter; it
// closes when the server and its last connection are gone.
using EnrollmentChannel = host::OneShot<TellerEnrollmentResult>;

struct StartedServer {
  std::uint16_t port = 0;
  std::shared_ptr<EnrollmentChannel> channel;  // the receiving side
};

// Binds the first free port of 17360-17369 on 127.0.0.1, makes a fresh
// state and serves on `io` for `lifetime`. Fails with "Could not bind Teller
// callback server to any port in 17360-17369" or the socket's message.
Result<StartedServer> start_teller_callback_server(host::net::io_context& io, std::string_view app_id,
                                                   std::string_view environment, std::chrono::seconds lifetime);

// The connect page: the template with "__APP_ID__", "__PORT__",
// "__ENVIRONMENT__" and "__CSRF_STATE__" replaced in that order; the texts go
// in as escaped JavaScript string literals, the port in decimal. The
// connect script comes from the setting "bank.connect_script_origin".
std::string generate_connect_page(std::string_view app_id, std::uint16_t port, std::string_view environment,
                                  std::string_view state);

// The query of `url`: the text after its first "?" up to the next "?", split
// at "&" and each piece at its first "="; pieces without "=" are skipped;
// keys unchanged, values percent-decoded unless the decoded bytes are not
// UTF-8; the last duplicate wins.
std::unordered_map<std::string, std::string> parse_query_params(std::string_view url);

// `text` as a JavaScript string literal that is also safe inside an HTML
// script element (quotes, backslashes, "<", ">", "&" and non-ASCII escaped).
std::string js_string_literal(std::string_view text);

// The answer to one request, for the server and for tests.
struct Reply {
  host::HttpResponse response;
  std::optional<TellerEnrollmentResult> delivery;
};
struct ServerIdentity {
  std::uint16_t port = 0;
  std::string state;
  std::string page;
};
Reply answer_request(const host::HttpRequest& request, const ServerIdentity& server);

}  // namespace wexo::teller::callback
