// The answers of the account server: JSON values, refusals in the error
// shape {"code", "message", "detail"} (detail repeats message, for clients
// that read that member), HTML pages and redirects. None is cached.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "server/http.h"
#include "server/refusal.h"

namespace wexo::server {

// 200 with `body` as JSON.
Response json_reply(const Request& request, const json& body);

// The refusal's status with its error body.
Response refusal_reply(const Request& request, const Refusal& refusal);

// 200 with the outcome's value as JSON, or its refusal.
Response outcome_reply(const Request& request, const Outcome<json>& outcome);

// 200 with shape(value) as JSON for an outcome that holds a value, or its
// refusal.
template <class T, class Shape>
Response shaped_reply(const Request& request, const Outcome<T>& outcome, Shape&& shape) {
  if (!outcome.ok()) return refusal_reply(request, outcome.refusal());
  return json_reply(request, shape(outcome.value()));
}

// `status` with `html` (UTF-8) and the content security policy `csp`.
Response html_reply(const Request& request, http::status status, std::string html, std::string_view csp);

// 302 to `location`, which must be a URL that this server built itself.
// The referrer is withheld: the location may carry tokens.
Response redirect_reply(const Request& request, std::string location);

// The refusal for a failure inside the server (the database, the random
// source): 500 "server_error", the cause logged and not sent.
Refusal internal_failure(std::string_view cause);

// The result's value, or internal_failure of its error.
template <class T>
Outcome<T> or_internal_failure(Result<T> result) {
  if (!result) return internal_failure(result.error());
  return std::move(*result);
}

}  // namespace wexo::server
