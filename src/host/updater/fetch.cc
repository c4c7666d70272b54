/*
 * Checks the address, sends one request with a fresh HTTP client and turns anything but a whole
 * 2xx body into an error. Each failure goes through one lambda that puts the caller's prefix
 * before the cause.
 */
#include "host/updater/fetch.h"

#include "net/http_client.h"
#include "net/url.h"

namespace wexo::host::updater {

Result<std::string> fetch(std::string_view url, std::chrono::milliseconds timeout, std::string_view failure_prefix) {
  const auto failed = [failure_prefix](const std::string& cause) {
    return fail(std::string(failure_prefix) + ": " + cause);
  };
  if (!net::is_https_or_loopback_http(url)) {
    return failed("the address " + std::string(url) +
                  " is not https (plain http is allowed only on 127.0.0.1, ::1 or localhost)");
  }
  Result<net::HttpClient> client = net::HttpClient::create();
  if (!client) return failed(client.error());
  Result<net::HttpResponse> response = client->send(net::HttpRequest{.url = std::string(url), .total_timeout = timeout});
  if (!response) return failed(response.error());
  if (response->status < 200 || response->status > 299) return failed("HTTP " + std::to_string(response->status));
  // A 2xx status does not prove that the body is whole, so a partial one is refused here.
  if (response->body_error) return failed("the download ended early: " + *response->body_error);
  return std::move(response->body);
}

}  // namespace wexo::host::updater
