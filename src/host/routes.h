// What the host's HTTP server does with one request.
//
// `route_request` is the whole decision, made before any work: refuse it,
// answer it at once, start an invocation, or open an event stream. The
// server's sessions carry out the decision; nothing here touches a socket.
// An invocation's body is read afterwards by `parse_invoke_body`, which may
// take long for a large body and so runs off the network threads.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "common/json.h"
#include "common/result.h"
#include "host/request_guard.h"

namespace wexo::host {

// POST /__ipc/invoke; the body, not yet read, should hold
// {"cmd": name, "args": {...}}.
struct InvokeRoute {
  std::string body;
};

// An invoke body, read.
struct InvokeRequest {
  std::string command;
  json args;  // a JSON object
};

// GET /__ipc/events: a Server-Sent Events stream.
struct EventStreamRoute {};

// POST /__ipc/upload: a file that the page picked in a browser, as the raw
// body (application/octet-stream), its name percent-encoded in the header
// X-Wexo-File-Name.
struct UploadRoute {
  std::string file_name;
  std::string bytes;
};

// GET /__ipc/host: what the page needs to know of its host.
struct HostInfoRoute {};

using Route = std::variant<HttpResponse, InvokeRoute, EventStreamRoute, UploadRoute, HostInfoRoute>;

// Answers a page request (GET or HEAD of any other path) from the page's files.
using PageHandler = std::function<HttpResponse(const HttpRequest&)>;

// `request` is taken apart: an invocation's or upload's body moves into its
// route. A request that repeats Host or Origin is answered 400; every answer
// of `pages` forbids other pages to frame it.
Route route_request(HttpRequest& request, const ServerIdentity& server, const PageHandler& pages);

// Reads an invoke body. Fails with the text that the page gets ("Invalid
// invoke request: ...") when the body nests deeper than kMaxJsonDepth (found
// before it is parsed), is not a JSON object, or has no string "cmd" or a
// non-object "args". Thread-safe.
Result<InvokeRequest> parse_invoke_body(std::string_view body);

// A 200 answer with a JSON body.
HttpResponse json_response(const HttpRequest& request, json body);

// A response to `request` with the given status, type and body.
HttpResponse make_response(const HttpRequest& request, http::status status, std::string_view content_type,
                           std::string body);

// The answer of an invocation: 200 with the JSON value, or 400 with the
// error text as a JSON string. An answer of json_text_answer gives its text
// to the body without a copy.
HttpResponse invoke_response(const HttpRequest& request, bool ok, json body);

// The page served until the page's files are built into the program.
HttpResponse builtin_page(const HttpRequest& request);

}  // namespace wexo::host
