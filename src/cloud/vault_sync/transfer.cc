/*
 * Moves the encrypted vault bundle between this desktop and the account's slot on the cloud API
 * server. The three public functions go through send, which checks for a token and fills in the
 * request, then judge the reply by its status. A transport failure is handed back as it is; a
 * refused request becomes an error text through failed. A 404 needs care, because it can mean an
 * empty slot or a server without the route, and the body text is what tells the two apart.
 */
#include "cloud/vault_sync/transfer.h"

#include "cloud/requests.h"
#include "common/log.h"

namespace wexo::cloud::vault_sync {
namespace {

constexpr std::string_view kPath = "/vault/sync";

Result<net::HttpResponse> send(CloudClient& client, std::string method, std::optional<json> body = std::nullopt) {
  // Checked before the request is built, because the bearer below dereferences the optional token.
  if (!client.auth_token) return fail(std::string(kNoAuthToken));
  return send_to_cloud(client, CloudService::Api,
                       {.method = std::move(method),
                        .path = std::string(kPath),
                        .body = std::move(body),
                        .bearer = *client.auth_token,
                        .timeout = kVaultSyncTimeout});
}

// The body as text; an unreadable one counts as empty.
std::string body_text(const net::HttpResponse& reply) { return reply.body_error ? std::string() : reply.body; }

// A 404 from a server without the route: the framework's own not-found page
// rather than an answer of the backup endpoint.
bool says_route_missing(std::string_view body, std::string_view method) {
  // The quotes are part of the first pattern, so plain Not Found text without them does not match.
  // The second depends on the verb: for "GET" it looks for "Cannot GET".
  return body.find("\"Not Found\"") != std::string_view::npos ||
         body.find("Cannot " + std::string(method)) != std::string_view::npos;
}

Error failed(std::string_view what, const net::HttpResponse& reply) {
  return fail("Vault sync " + std::string(what) + " failed: " + net::status_with_reason(reply.status) + " \u2014 " +
              body_text(reply));
}

}  // namespace

Result<std::optional<EncryptedVaultBundle>> download_vault_bundle(CloudClient& client) {
  Result<net::HttpResponse> reply = send(client, "GET");
  if (!reply) return std::move(reply).take_error();
  if (is_success(reply->status)) {
    // A success needs a readable body here, since the bundle is in it; the 404 branch below makes
    // do with empty text.
    if (reply->body_error) return fail(*reply->body_error);
    Result<EncryptedVaultBundle> bundle = parse_bundle(reply->body);
    if (!bundle) return fail("error decoding response body: " + bundle.error());
    log::info("[Cloud] fetched vault bundle from cloud");
    return std::optional<EncryptedVaultBundle>(std::move(*bundle));
  }
  if (reply->status == 404) {
    const std::string body = body_text(*reply);
    // Tested before the missing route, so a body that matches both counts as an empty slot.
    if (body.find("No vault bundle") != std::string::npos) return std::optional<EncryptedVaultBundle>();
    if (says_route_missing(body, "GET")) return fail(std::string(kEndpointMissing));
    log::warn("[Cloud] vault sync 404 with unexpected body: " + body);
    return std::optional<EncryptedVaultBundle>();
  }
  return failed("fetch", *reply);
}

Status upload_vault_bundle(CloudClient& client, const EncryptedVaultBundle& bundle) {
  Result<net::HttpResponse> reply = send(client, "PUT", json::parse(bundle_json(bundle).dump()));
  if (!reply) return std::move(reply).take_error();
  if (is_success(reply->status)) {
    log::info("[Cloud] vault bundle synced to cloud");
    return {};
  }
  // An unreadable 404 body becomes empty text, matches neither pattern and ends in the general
  // push failure.
  if (reply->status == 404 && says_route_missing(body_text(*reply), "PUT")) return fail(std::string(kEndpointMissing));
  return failed("push", *reply);
}

Status delete_vault_bundle(CloudClient& client) {
  Result<net::HttpResponse> reply = send(client, "DELETE");
  if (!reply) return std::move(reply).take_error();
  // The status alone decides; the body is used just for the failure text.
  if (!is_success(reply->status)) return failed("delete", *reply);
  log::info("[Cloud] vault bundle deleted from cloud");
  return {};
}

}  // namespace wexo::cloud::vault_sync
