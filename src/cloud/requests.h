// Requests to the cloud service: its two base addresses are the settings
// "cloud.auth_base_url" and "cloud.api_base_url", and every cloud request is
// built from one of them, so a bearer token only ever goes to those origins.
//
// A base address must be https, or plain http on this machine's loopback
// address (127.0.0.1, ::1, localhost) so that a local account server can
// stand in; any other address fails the request before anything is sent.
// Redirects are never followed. No error text carries the bearer token, and
// a token that could not stand in a header (a line break would add headers
// of its own) is refused before anything is sent.
// Callers hold CloudState (the client's HTTP client is not shared).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/client.h"
#include "common/json.h"
#include "common/result.h"
#include "net/http_client.h"

namespace wexo::cloud {

enum class CloudService { Auth, Api };

// The refusal of a token with a control character in it.
inline constexpr std::string_view kTokenNotHeaderSafe = "the access token is not valid as a header value";

// The base address followed directly by `path` ("/auth/login"). Fails with
// "the setting NAME is not set", or "the cloud address BASE (NAME) is not
// https; plain http is allowed only on 127.0.0.1, ::1 or localhost" (also for
// a base that is not a URL).
Result<std::string> cloud_url(CloudService service, std::string_view path);

struct CloudRequest {
  std::string method = "GET";
  std::string path;
  std::optional<json> body{};            // sent as compact JSON with the JSON content type
  std::optional<std::string> bearer{};   // the access token for "Authorization: Bearer ..."
  std::optional<std::chrono::milliseconds> timeout{};  // replaces kCloudRequestTimeout
};

// Sends `request` to `service` with the client's HTTP client and waits for
// the reply. Any status is a reply. Fails without a reply with the address's
// refusal (cloud_url), kTokenNotHeaderSafe, or curl's message, the bearer
// token masked.
Result<net::HttpResponse> send_to_cloud(CloudClient& client, CloudService service, const CloudRequest& request);

// A reply whose body was read as JSON.
struct JsonReply {
  int status = 0;
  json body;
};

// send_to_cloud, then the whole body read as JSON whatever the status.
// Fails like send_to_cloud, or with net::decode_json_body's text.
Result<JsonReply> send_for_json(CloudClient& client, CloudService service, const CloudRequest& request);

// send_for_json to the API server with the access token as bearer (any
// `bearer` of the request is replaced). Fails with kNotLoggedIn, sending
// nothing, when the client is signed out.
Result<JsonReply> send_signed_in_for_json(CloudClient& client, CloudRequest request);

// GET `path` on the auth server with `token` as the bearer: the profile
// request ("/auth/me") of the refresh, the start-up check and the sign-ins.
Result<net::HttpResponse> get_with_token(CloudClient& client, std::string_view path, std::string_view token,
                                         std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// True when `base` may be a cloud base address: an https URL, or an http
// URL whose host is 127.0.0.1, [::1] or localhost.
bool is_allowed_cloud_base(std::string_view base);

// True for a status from 200 to 299.
inline bool is_success(int status) { return status >= 200 && status <= 299; }

}  // namespace wexo::cloud
