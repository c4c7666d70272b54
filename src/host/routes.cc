/*
 * Sorts one HTTP request into a Route: either a finished response or a small value that tells the
 * caller what to start. The checks run in a fixed order, and each one ends the request when it
 * fails: repeated headers, same origin, token login, session, then path and method. Bodies are
 * moved out of the request rather than copied, and an invoke body is parsed later through
 * `parse_invoke_body`. Responses made here go through `make_response`, which takes version and
 * keep-alive from the request.
 */
#include "host/routes.h"

#include "common/percent_encoding.h"
#include "common/json_depth.h"
#include "host/json_text.h"

namespace wexo::host {
namespace {

// Compared with the whole path once the query is cut off, so "/__ipc/invoke/" with a trailing
// slash matches none of these and goes to the page handler.
constexpr std::string_view kInvokePath = "/__ipc/invoke";
constexpr std::string_view kEventsPath = "/__ipc/events";
constexpr std::string_view kUploadPath = "/__ipc/upload";
constexpr std::string_view kHostPath = "/__ipc/host";

// One text for a foreign origin, a wrong token and a missing session, so the answer does not tell
// which check refused.
HttpResponse forbidden(const HttpRequest& request) {
  return make_response(request, http::status::forbidden, "text/plain; charset=utf-8", "Forbidden\n");
}

Error bad_invoke(std::string message) { return fail("Invalid invoke request: " + std::move(message)); }

// Without a '?', find gives npos and substr keeps the whole target; "/__ipc/events?x=1" gives
// "/__ipc/events". The result is a view into `target` and must not outlive it.
std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

Route route_invoke(HttpRequest& request) {
  if (request.method() != http::verb::post) {
    return make_response(request, http::status::method_not_allowed, "text/plain; charset=utf-8", "Use POST\n");
  }
  return InvokeRoute{std::move(request.body())};
}


Route route_upload(HttpRequest& request) {
  if (request.method() != http::verb::post) {
    return make_response(request, http::status::method_not_allowed, "text/plain; charset=utf-8", "Use POST\n");
  }
  const auto name = request.find("X-Wexo-File-Name");
  // Answered as a JSON string with status 400, the form in which a rejected invocation also
  // reaches the page.
  if (name == request.end()) return invoke_response(request, false, json("The upload has no file name"));
  return UploadRoute{percent_decode(name->value()), std::move(request.body())};
}

// Both name the one server that the request is for; two of either leave it
// open which one a check would read and which one a proxy or browser meant.
bool repeats_host_or_origin(const HttpRequest& request) {
  return request.count(http::field::host) > 1 || request.count(http::field::origin) > 1;
}

// A page of this server must not be framed by another page: any other
// 127.0.0.1 port is the same site, and the session cookie would go along.
HttpResponse forbid_framing(HttpResponse response) {
  response.set("Content-Security-Policy", "frame-ancestors 'none'");
  response.set("X-Frame-Options", "DENY");
  return response;
}

}  // namespace

Result<InvokeRequest> parse_invoke_body(std::string_view text) {
  if (exceeds_json_depth(text)) {
    return bad_invoke("the body is " + too_deep_reason());
  }
  // With exceptions off, malformed text yields a discarded value, which the next check turns into
  // an ordinary error.
  json body = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded() || !body.is_object()) return bad_invoke("the body is not a JSON object");
  const auto cmd = body.find("cmd");
  if (cmd == body.end() || !cmd->is_string()) return bad_invoke("\"cmd\" must be a string");
  // Missing and null "args" both become {}, so {"cmd":"ping"} and {"cmd":"ping","args":null} read
  // alike, while "args":[] is refused.
  json args = json::object();
  if (const auto found = body.find("args"); found != body.end() && !found->is_null()) {
    if (!found->is_object()) return bad_invoke("\"args\" must be a JSON object");
    args = std::move(*found);
  }
  // The name is moved out of `body`, which is local and not read again. Moving "args" out earlier
  // left its key in place, so `cmd` still points at its entry.
  return InvokeRequest{std::move(cmd->get_ref<std::string&>()), std::move(args)};
}

HttpResponse json_response(const HttpRequest& request, json body) {
  return invoke_response(request, true, std::move(body));
}

HttpResponse make_response(const HttpRequest& request, http::status status, std::string_view content_type,
                           std::string body) {
  HttpResponse response(status, request.version());
  response.set(http::field::content_type, content_type);
  response.set("X-Content-Type-Options", "nosniff");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  // Must follow the body assignment, because it derives Content-Length from the body as it stands.
  response.prepare_payload();
  return response;
}

HttpResponse invoke_response(const HttpRequest& request, bool ok, json body) {
  // Text that is not UTF-8 (a file's contents, say) is sent with U+FFFD
  // in place of its ill-formed bytes rather than failing the answer. An
  // answer that is JSON text already goes as it is, moved into the body.
  std::optional<std::string> text = take_json_text(body);
  // The dump runs only when there was no ready text: -1 writes it on one line, and false leaves
  // non-ASCII characters unescaped.
  HttpResponse response =
      make_response(request, ok ? http::status::ok : http::status::bad_request, "application/json",
                    text ? std::move(*text) : body.dump(-1, ' ', false, json::error_handler_t::replace));
  response.set(http::field::cache_control, "no-store");
  return response;
}

Route route_request(HttpRequest& request, const ServerIdentity& server, const PageHandler& pages) {
  if (repeats_host_or_origin(request)) {
    return make_response(request, http::status::bad_request, "text/plain; charset=utf-8",
                         "Host and Origin may each be sent once\n");
  }
  if (!is_same_origin_request(request, server)) return forbidden(request);

  // Comes before the session check, since a browser that is logging in has no cookie yet. A wrong
  // token is refused even when the request also carries a valid cookie.
  if (const std::string token = login_token(request); !token.empty()) {
    if (!token_matches(server, token)) return forbidden(request);
    // The 303 makes the browser load "/" with a GET that carries the new cookie, which takes the
    // token out of the address it shows.
    HttpResponse response = make_response(request, http::status::see_other, "text/plain; charset=utf-8", "");
    response.set(http::field::location, "/");
    response.set(http::field::set_cookie, session_cookie(server));
    response.set(http::field::cache_control, "no-store");
    return response;
  }

  // Everything below needs the session, the page's own files included.
  if (!is_authenticated(request, server)) return forbidden(request);

  const std::string_view path = path_of(request.target());
  if (path == kInvokePath) return route_invoke(request);
  if (path == kUploadPath) return route_upload(request);
  if (path == kHostPath) return HostInfoRoute{};
  if (path == kEventsPath) {
    if (request.method() != http::verb::get) {
      return make_response(request, http::status::method_not_allowed, "text/plain; charset=utf-8", "Use GET\n");
    }
    return EventStreamRoute{};
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    return make_response(request, http::status::method_not_allowed, "text/plain; charset=utf-8", "Use GET\n");
  }
  // Any path not matched above lands here, so an unknown path under /__ipc/ is the page handler's
  // to answer.
  return forbid_framing(pages(request));
}

HttpResponse builtin_page(const HttpRequest& request) {
  static const std::string page =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Wexo</title></head>\n"
      "<body><h1>Wexo</h1><p>Wexo is running. This build carries no page yet; "
      "its commands answer at <code>/__ipc/invoke</code>.</p></body></html>\n";
  HttpResponse response = make_response(request, http::status::ok, "text/html; charset=utf-8", page);
  // Cleared only after make_response has set Content-Length, so a HEAD answer still states the
  // length that a GET would deliver.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

}  // namespace wexo::host
