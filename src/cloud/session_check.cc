/*
 * Decides at start-up whether a restored session is kept, renewed or ended.
 * settle_restored_session lets the check run once, and verify_persisted_session asks for the
 * profile and acts on the answer. Renewal is left to try_refresh_token, which updates and saves
 * the client itself, so nothing is saved here after it succeeds.
 */
#include "cloud/session_check.h"

#include <chrono>

#include "cloud/requests.h"
#include "cloud/token_refresh.h"
#include "common/json_depth.h"
#include "common/log.h"

namespace wexo::cloud {
namespace {

// The caller's lock is held meanwhile: with a refresh, the limits add up to 8 + 8 + 5 = 21
// seconds.
constexpr std::chrono::milliseconds kCheckTimeout = std::chrono::seconds(8);

}  // namespace

void verify_persisted_session(CloudClient& client) {
  if (!client.logged_in) return;
  if (!client.auth_token) {
    client.logged_in = false;  // in memory only: there is no session to check
    return;
  }
  Result<net::HttpResponse> reply = get_with_token(client, "/auth/me", *client.auth_token, kCheckTimeout);
  if (!reply) {
    log::warn("[Cloud] couldn't verify token (offline?): " + reply.error());
    return;
  }
  if (is_success(reply->status)) {
    // The status alone has confirmed the token, so an incomplete or unparsable body keeps the
    // session and the old profile.
    if (reply->body_error) return;
    Result<json> account = parse_json(reply->body);
    if (!account) return;
    client.account_info = std::move(*account);
    client.save_auth();
    log::info("[Cloud] persisted session verified OK");
    return;
  }
  if (reply->status == 401) {
    log::info("[Cloud] persisted token expired (401), attempting refresh");
    if (!try_refresh_token(client)) {
      log::info("[Cloud] refresh failed, clearing session");
      client.clear_session();
    }
    return;
  }
  log::info("[Cloud] persisted token invalid (" + net::status_with_reason(reply->status) + "), attempting refresh");
  if (!try_refresh_token(client)) client.clear_session();
}

void settle_restored_session(CloudClient& client) {
  if (client.restored_session_checked) return;
  // Set before the check, so an offline attempt also counts and is not repeated.
  client.restored_session_checked = true;
  verify_persisted_session(client);
}

}  // namespace wexo::cloud
