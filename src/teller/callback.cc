/*
 * Runs the local end of a bank link: it binds a port, builds the connect page around that port and
 * a fresh random state, then answers requests until the lifetime ends. The start function fills
 * one shared identity (port, state, page) before serving begins, and the request handler only
 * reads it. A request passes the host check, then the routing by method and path. Only a form post
 * that carries the matching state and both enrollment values yields a delivery, which travels
 * beside the HTTP response to the hand-over channel.
 */
#include "teller/callback.h"

#include <openssl/crypto.h>

#include "common/embedded.h"
#include "common/hex.h"
#include "common/json.h"
#include "common/log.h"
#include "common/percent_encoding.h"
#include "common/text.h"
#include "common/utf8.h"
#include "config/settings.h"
#include "host/loopback_server.h"

extern "C" const char wexo_bank_look_css[], wexo_bank_look_css_end[];
extern "C" const char wexo_bank_connect_html[], wexo_bank_connect_html_end[];
extern "C" const char wexo_bank_success_html[], wexo_bank_success_html_end[];

namespace wexo::teller::callback {
namespace {

using host::HttpRequest;
using host::HttpResponse;
namespace http = host::http;

std::string_view look() { return embedded_text(wexo_bank_look_css, wexo_bank_look_css_end); }

// Built on the first call and kept for the life of the process; callers get a reference, and
// html_page copies it into each response.
const std::string& success_page() {
  static const std::string page =
      replace_all(embedded_text(wexo_bank_success_html, wexo_bank_success_html_end), "__LOOK__", look());
  return page;
}

HttpResponse status_only(http::status status) { return host::loopback_plain(status); }

HttpResponse html_page(std::string body) { return host::loopback_html(http::status::ok, std::move(body)); }

// The sizes must match first, because CRYPTO_memcmp reads the same number of bytes from both
// sides. Its running time does not depend on where the texts differ. Two empty texts count as
// equal, so the expected state must never be empty.
bool same_state(std::string_view given, std::string_view expected) {
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// The first name wins as soon as it is present, even with an empty value; the second is tried only
// when the first is absent.
std::string value_or_empty(const std::unordered_map<std::string, std::string>& params, const char* first,
                           const char* second = nullptr) {
  if (auto it = params.find(first); it != params.end()) return it->second;
  if (second) {
    if (auto it = params.find(second); it != params.end()) return it->second;
  }
  return {};
}

Reply answer_callback(const HttpRequest& request, const ServerIdentity& server) {
  // The form body has no "?" of its own to mark its start, so one is put in front for
  // parse_query_params: "state=ab" is parsed as "?state=ab".
  std::unordered_map<std::string, std::string> params = parse_query_params("?" + to_valid_utf8(request.body()));
  if (!same_state(value_or_empty(params, "state"), server.state)) {
    log::warn("[TellerCallback] CSRF state mismatch \u2014 rejecting callback");
    return {status_only(http::status::forbidden), std::nullopt};
  }
  Reply reply{host::loopback_response(http::status::ok, {{"Content-Type", "text/plain"}, {"Connection", "close"}}, "OK"),
              std::nullopt};
  TellerEnrollmentResult result{value_or_empty(params, "accessToken", "access_token"),
                                value_or_empty(params, "enrollmentId", "enrollment_id")};
  // With either value missing the client still gets 200 "OK", but nothing is delivered.
  if (!result.access_token.empty() && !result.enrollment_id.empty()) reply.delivery = std::move(result);
  // The loop takes references so that the map's own strings are wiped; `result` holds copies and
  // is unaffected.
  for (auto& [key, value] : params) {
    if (!value.empty()) OPENSSL_cleanse(value.data(), value.size());  // the token is among them
  }
  return reply;
}

}  // namespace

Result<StartedServer> start_teller_callback_server(host::net::io_context& io, std::string_view app_id,
                                                   std::string_view environment, std::chrono::seconds lifetime) {
  auto bound = host::bind_loopback_port(io, kFirstPort, kLastPort, "Teller callback server");
  if (!bound) return std::move(bound).take_error();

  auto server = std::make_shared<ServerIdentity>();
  server->port = bound->port;
  server->state = random_hex(16).value_or("");
  // A failed random source gives an empty state, which a post without any state would match, so
  // the start fails here.
  if (server->state.empty()) return fail("no random bytes for the link state");
  server->page = generate_connect_page(app_id, server->port, environment, server->state);

  // Read before `*bound` is moved into the server below.
  const std::uint16_t port = bound->port;
  auto channel = host::serve_hand_over<TellerEnrollmentResult>(
      io, std::move(*bound), {.log_tag = "[TellerCallback]", .lifetime = lifetime},
      [server](const HttpRequest& request) { return answer_request(request, *server); });
  return StartedServer{port, std::move(channel)};
}

std::string js_string_literal(std::string_view text) {
  std::string literal = json(to_valid_utf8(text)).dump(-1, ' ', /*ensure_ascii=*/true);
  std::string out;
  out.reserve(literal.size());
  for (const char c : literal) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      case '\'': out += "\\u0027"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string generate_connect_page(std::string_view app_id, std::uint16_t port, std::string_view environment,
                                  std::string_view state) {
  std::string page = replace_all(embedded_text(wexo_bank_connect_html, wexo_bank_connect_html_end), "__LOOK__", look());
  page = replace_all(page, "__SCRIPT_ORIGIN__", escape_html(config::setting_text("bank.connect_script_origin")));
  page = replace_all(page, "__APP_ID__", js_string_literal(app_id));
  page = replace_all(page, "__PORT__", std::to_string(port));
  page = replace_all(page, "__ENVIRONMENT__", js_string_literal(environment));
  return replace_all(page, "__CSRF_STATE__", js_string_literal(state));
}

// For "/x?a=1&b&a=2?c=3" the query is "a=1&b&a=2" and the result is a = "2".
std::unordered_map<std::string, std::string> parse_query_params(std::string_view url) {
  std::unordered_map<std::string, std::string> params;
  const std::size_t mark = url.find('?');
  if (mark == std::string_view::npos) return params;
  std::string_view query = url.substr(mark + 1);
  query = query.substr(0, query.find('?'));
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
      const std::string_view raw = piece.substr(eq + 1);
      std::string decoded = percent_decode(raw);
      // "%FF" decodes to a lone byte that is not UTF-8, so the value stays "%FF".
      params[std::string(piece.substr(0, eq))] = is_valid_utf8(decoded) ? std::move(decoded) : std::string(raw);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return params;
}

Reply answer_request(const HttpRequest& request, const ServerIdentity& server) {
  // The comparison is exact and precedes all routing, so "localhost" with the right port is
  // refused too.
  const std::string own_host = "127.0.0.1:" + std::to_string(server.port);
  if (request[http::field::host] != own_host) return {status_only(http::status::forbidden), std::nullopt};
  const std::string_view method = request.method_string();
  const std::string_view path = request.target().empty() ? std::string_view("/") : request.target();
  if (method == "GET") {
    if (path.starts_with("/teller/callback")) return {html_page(success_page()), {}};
    if (path == "/teller/start" || path.starts_with("/teller/start?")) return {html_page(server.page), {}};
    if (path == "/favicon.ico") return {status_only(http::status::no_content), {}};
    return {status_only(http::status::not_found), {}};
  }
  if (method == "POST" && path.starts_with("/teller/callback")) return answer_callback(request, server);
  return {status_only(http::status::method_not_allowed), {}};
}

}  // namespace wexo::teller::callback
