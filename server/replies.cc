/*
 * Builds the server's HTTP replies. Each one passes through reply, which sets the headers they
 * share, and the JSON, HTML and redirect builders add their own body or headers; internal_failure
 * instead makes a Refusal for the caller to send.
 */
#include "server/replies.h"

#include "common/log.h"

namespace wexo::server {
namespace {

Response reply(const Request& request, http::status status, std::string_view content_type, std::string body) {
  Response response(status, request.version());
  response.set(http::field::content_type, content_type);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  // Must come after the body is set, since it derives Content-Length from it.
  response.prepare_payload();
  return response;
}

}  // namespace

Response json_reply(const Request& request, const json& body) {
  // Text that is not valid UTF-8 is written with replacement characters; by default dump would
  // throw.
  return reply(request, http::status::ok, "application/json",
               body.dump(-1, ' ', false, json::error_handler_t::replace));
}

Response refusal_reply(const Request& request, const Refusal& refusal) {
  const json body = {{"code", refusal.code}, {"message", refusal.message}, {"detail", refusal.message}};
  return reply(request, static_cast<http::status>(refusal.status), "application/json",
               body.dump(-1, ' ', false, json::error_handler_t::replace));
}

Response outcome_reply(const Request& request, const Outcome<json>& outcome) {
  return outcome.ok() ? json_reply(request, outcome.value()) : refusal_reply(request, outcome.refusal());
}

Response html_reply(const Request& request, http::status status, std::string html, std::string_view csp) {
  Response response = reply(request, status, "text/html; charset=utf-8", std::move(html));
  // Headers may follow prepare_payload, because the body no longer changes.
  response.set("Content-Security-Policy", csp);
  response.set("X-Frame-Options", "DENY");
  response.set("Referrer-Policy", "no-referrer");
  return response;
}

Response redirect_reply(const Request& request, std::string location) {
  Response response = reply(request, http::status::found, "text/plain; charset=utf-8", "");
  response.set(http::field::location, location);
  response.set("Referrer-Policy", "no-referrer");
  return response;
}

// Keeps the cause apart from the answer: it goes to the log, and the client gets the same sentence
// for every failure.
Refusal internal_failure(std::string_view cause) {
  log::error(std::string("[AccountServer] ") + std::string(cause));
  return refuse(500, "SERVER_ERROR", "The account server could not complete the request.");
}

}  // namespace wexo::server
