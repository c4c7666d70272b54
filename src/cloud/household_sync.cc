/*
 * Pushes and pulls the household data through one shared exchange, which takes the access token
 * from the client, sends a single request and turns the reply into JSON or an error. The two
 * public functions differ only in method, body and the word used in the error text.
 */
#include "cloud/household_sync.h"

#include <optional>
#include <string>

#include "cloud/requests.h"

namespace wexo::cloud {
namespace {

constexpr std::string_view kPath = "/api/v1/household/sync";

Result<json> exchange(CloudClient& client, std::string method, std::optional<json> body, std::string_view what) {
  Result<std::string> token = client.require_auth();
  if (!token) return std::move(token).take_error();
  Result<net::HttpResponse> reply = send_to_cloud(
      client, CloudService::Api,
      {.method = std::move(method), .path = std::string(kPath), .body = std::move(body), .bearer = std::move(*token)});
  if (!reply) return std::move(reply).take_error();
  // A body that could not be read counts as empty: a 2xx status then gives null, and any other
  // status an error text with nothing after the colon.
  const std::string text = reply->body_error ? std::string() : reply->body;
  if (!is_success(reply->status)) {
    return fail("Household sync " + std::string(what) + " failed (" + net::status_with_reason(reply->status) +
                "): " + text);
  }
  // A body nested too deeply to handle safely counts as not JSON.
  return parse_or_null(text);
}

}  // namespace

Result<json> household_sync_push(CloudClient& client, const json& payload) {
  return exchange(client, "POST", payload, "push");
}

Result<json> household_sync_pull(CloudClient& client) { return exchange(client, "GET", std::nullopt, "pull"); }

}  // namespace wexo::cloud
