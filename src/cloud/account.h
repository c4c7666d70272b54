// The e-mail and password account operations of the cloud client: one
// request each to the auth server (sign-in may add a profile request).
//
// Sign-in, verification, and registration when the server asks for no
// verification establish a session: the reply must carry a non-empty access
// token ("access_token", else "token"), or the operation fails with
// kNoAccessToken and changes nothing. Otherwise the per-user data guard runs
// with the profile (it may wipe another user's local data) before the new
// session is set and "auth.json" written.
//
// Every operation fails without a reply with the request's own error, and on
// a status outside 200 to 299 with CloudClient::parse_error_message of the
// reply (also logged at error level). A failure changes no field and writes
// no file. Nothing here retries or refreshes. Callers hold CloudState.
// Passwords and codes are never logged.
#pragma once

#include <string>
#include <string_view>

#include "cloud/client.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud {

inline constexpr std::string_view kNoAccessToken = "no access token in reply";

// POST "/auth/login". {"status": "ok", "account": profile}; the profile is the
// reply's "account", else "user", else "/auth/me" read with the new token,
// else {"email": email}.
Result<json> login(CloudClient& client, const std::string& email, const std::string& password);

// POST "/auth/register" ({"email", "password", "name"}). When the reply's
// "verification_required" is true: {"status": "verification_required",
// "email": email}, nothing stored. Otherwise a session as for login, the
// profile falling back to {"email", "name"}.
Result<json> register_account(CloudClient& client, const std::string& email, const std::string& password,
                              const std::string& display_name);

// POST "/auth/verify-email". A session as for login, the profile being the
// reply's "user", else "account", else {"email": email}.
Result<json> verify_email(CloudClient& client, const std::string& email, const std::string& code);

// POST "/auth/resend-code", "/auth/forgot-password", "/auth/reset-password"
// (the new password sent as "newPassword"): {"status": "ok"} on any 2xx
// reply, whose body is not read.
Result<json> resend_code(CloudClient& client, const std::string& email, const std::string& purpose);
Result<json> forgot_password(CloudClient& client, const std::string& email);
Result<json> reset_password(CloudClient& client, const std::string& email, const std::string& code,
                            const std::string& new_password);

}  // namespace wexo::cloud
