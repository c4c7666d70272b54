// The desktop's one client of the cloud service: the signed-in session, the
// relay settings and the mobile-access flag, and the HTTP client of the
// cloud requests.
//
// The application holds exactly one, behind CloudState (cloud/shared_state.h);
// every field is guarded by that lock, and only its holder (or `create`,
// before the lock exists) reads or writes the fields or the session files.
// Signed in means an access token that is present and not empty;
// `logged_in` takes no part in that test.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "net/http_client.h"

namespace wexo::cloud {

// The failure text of require_auth (with an em dash).
inline constexpr std::string_view kNotLoggedIn = "Not logged in \u2014 please sign in first.";

// The total time of a cloud request, from connecting until the whole body
// has arrived, unless the request sets its own.
inline constexpr std::chrono::milliseconds kCloudRequestTimeout = std::chrono::seconds(30);

struct CloudClient {
  std::optional<std::string> auth_token;        // the access token, sent as "Bearer " + token
  std::optional<std::string> refresh_token;
  std::optional<json> account_info;             // the profile as the cloud returned it
  std::optional<std::string> oauth_state;       // the pending browser sign-in's state
  std::optional<std::string> relay_passphrase;  // from "relay.json"
  // The HTTP client of the cloud requests, made by the first one (and again
  // by the next when curl could not set up a transfer).
  std::optional<net::HttpClient> client;
  bool logged_in = false;  // a session was restored or established and not cleared since
  bool restored_session_checked = false;  // settle_restored_session has run
  bool relay_enabled = false;  // from "relay.json"
  bool mobile_access_enabled = false;

  // Restores "auth.json" (migrating a plaintext file
  // once, then marking ".auth_migrated"), "relay.json" and "mobile.json",
  // writing each one read back in protected form under a fresh nonce. A
  // restored profile stamps the per-user data marker when none is recorded.
  // Never fails: an unreadable file restores nothing. Call once, at setup.
  static CloudClient create();

  // Writes "auth.json" from the three session fields. A failed protection is
  // logged at error level and the previous file stays; a failed write is
  // ignored.
  void save_auth() const;

  // Deletes "auth.json", ignoring any failure. Changes no field: callers
  // clear the session fields themselves (or use clear_session).
  static void clear_auth();

  // Sets the three session fields to absent, clears `logged_in` and deletes
  // "auth.json": how a session ends.
  void clear_session();

  // The access token, or kNotLoggedIn when it is absent or empty.
  Result<std::string> require_auth() const;

  bool is_authenticated() const;

  void set_oauth_state(std::string state);

  // Writes "relay.json" from `relay_enabled` and `relay_passphrase`; a failed
  // protection is logged, a failed write ignored.
  void save_relay_config() const;

  // Writes "mobile.json" holding `enabled`; a failed protection is logged, a
  // failed write ignored.
  static void save_mobile_config(bool enabled);

  // Sets `mobile_access_enabled`, writes "mobile.json" and logs the flag.
  void set_mobile_access_enabled(bool enabled);

  // {"authenticated": true, "account": profile or {}} when signed in, else
  // {"authenticated": false}.
  json get_account_status() const;

  // The error text of a failed auth-server reply: "CODE: MESSAGE", "CODE" or
  // "MESSAGE" from the JSON body's "code" and "message" (else "detail")
  // texts, else "HTTP " and the status with its reason phrase
  // ("HTTP 502 Bad Gateway", "HTTP 299 <unknown status code>").
  static std::string parse_error_message(std::string_view body, int status);
};

}  // namespace wexo::cloud
