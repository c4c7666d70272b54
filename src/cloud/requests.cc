/*
 * Turns a request description into an HTTP exchange with the cloud, in layers that each add a
 * step. cloud_url picks and checks the base address, send_to_cloud adds body, token and time
 * limit, send_for_json decodes the reply, and send_signed_in_for_json supplies the session's
 * token. A failure in one layer ends the call and is passed up. A refusing status is no failure
 * here; callers judge it with is_success.
 */
#include "cloud/requests.h"

#include "common/text.h"
#include "config/settings.h"
#include "net/http_client.h"
#include "net/json_body.h"
#include "net/url.h"

namespace wexo::cloud {
namespace {

std::string_view setting_name(CloudService service) {
  return service == CloudService::Auth ? "cloud.auth_base_url" : "cloud.api_base_url";
}

}  // namespace

bool is_allowed_cloud_base(std::string_view base) { return net::is_https_or_loopback_http(base); }

Result<std::string> cloud_url(CloudService service, std::string_view path) {
  const std::string_view name = setting_name(service);
  const std::string base = config::setting_text(name);
  if (base.empty()) return fail("the setting " + std::string(name) + " is not set");
  if (!is_allowed_cloud_base(base)) {
    return fail("the cloud address " + base + " (" + std::string(name) +
                ") is not https; plain http is allowed only on 127.0.0.1, ::1 or localhost");
  }
  // Joined as they stand, so `path` must bring its own leading slash.
  return base + std::string(path);
}

Result<net::HttpResponse> send_to_cloud(CloudClient& client, CloudService service, const CloudRequest& request) {
  Result<std::string> url = cloud_url(service, request.path);
  if (!url) return std::move(url).take_error();
  if (request.bearer && !net::is_valid_header_value(*request.bearer)) return fail(std::string(kTokenNotHeaderSafe));

  net::HttpRequest http{.method = request.method, .url = std::move(*url)};
  http.total_timeout = request.timeout.value_or(kCloudRequestTimeout);
  if (request.body) {
    Result<std::string> body = compact_text(*request.body);
    if (!body) return std::move(body).take_error();
    http.body = std::move(*body);
    http.headers.push_back({"Content-Type", "application/json"});
  }
  if (request.bearer) http.headers.push_back({"Authorization", "Bearer " + *request.bearer});

  // Created on first use and kept in the CloudClient for later requests; after a failed creation
  // the slot is still empty, so the next request tries again.
  if (!client.client) {
    Result<net::HttpClient> created = net::HttpClient::create();
    if (!created) return std::move(created).take_error();
    client.client.emplace(std::move(*created));
  }
  Result<net::HttpResponse> reply = client.client->send(http);
  // Only the bearer is masked here. A secret sent in the body is the caller's to mask, as
  // try_refresh_token does.
  if (!reply && request.bearer) return fail(redact(reply.error(), *request.bearer));
  return reply;
}

Result<JsonReply> send_for_json(CloudClient& client, CloudService service, const CloudRequest& request) {
  Result<net::HttpResponse> reply = send_to_cloud(client, service, request);
  if (!reply) return std::move(reply).take_error();
  // Decoded before anyone looks at the status, because callers take their error text from a
  // refusal's body. A 502 with an HTML page thus fails with the decoder's text.
  Result<json> body = net::decode_json_body(*reply);
  if (!body) return std::move(body).take_error();
  return JsonReply{.status = reply->status, .body = std::move(*body)};
}

Result<JsonReply> send_signed_in_for_json(CloudClient& client, CloudRequest request) {
  Result<std::string> token = client.require_auth();
  if (!token) return std::move(token).take_error();
  request.bearer = std::move(*token);
  return send_for_json(client, CloudService::Api, request);
}

Result<net::HttpResponse> get_with_token(CloudClient& client, std::string_view path, std::string_view token,
                                         std::optional<std::chrono::milliseconds> timeout) {
  // The token is a parameter so that try_refresh_token can try a new one before the session counts
  // as logged in.
  return send_to_cloud(client, CloudService::Auth,
                       {.method = "GET", .path = std::string(path), .bearer = std::string(token), .timeout = timeout});
}

}  // namespace wexo::cloud
