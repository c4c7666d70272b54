// The cloud account commands of the page: sign-in, registration,
// verification, code and password reset, sign-out and the account status.
//
// Each takes CloudState for its whole run, network waits included, so cloud
// commands run one after another; sign-out takes MobileRelayState first and
// alone. The work is in cloud/account.h; failures reach the page as the
// operation's error text.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::cloud {

// {"status": "ok", "account": profile}.
Result<json> cloud_login(const host::Call& call);
// {"status": "verification_required", "email"} or {"status": "ok", "account"}.
Result<json> cloud_register(const host::Call& call);
// {"status": "ok", "account": profile}.
Result<json> cloud_verify_email(const host::Call& call);
// {"status": "ok"}.
Result<json> cloud_resend_code(const host::Call& call);
Result<json> cloud_forgot_password(const host::Call& call);
Result<json> cloud_reset_password(const host::Call& call);
// Stops a running mobile relay, then ends the session on this desktop (the
// cloud is not told): {"ok": true}. Never rejects.
Result<json> cloud_logout(const host::Call& call);
// CloudClient::get_account_status. Never rejects.
Result<json> cloud_account_status(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"cloud_login", {arg::state<CloudState>("state"), arg::text("email"), arg::text("password")}, cloud_login},
    {"cloud_register",
     {arg::state<CloudState>("state"), arg::text("email"), arg::text("password"), arg::text("display_name")},
     cloud_register},
    {"cloud_verify_email", {arg::state<CloudState>("state"), arg::text("email"), arg::text("code")},
     cloud_verify_email},
    {"cloud_resend_code", {arg::state<CloudState>("state"), arg::text("email"), arg::text("purpose")},
     cloud_resend_code},
    {"cloud_forgot_password", {arg::state<CloudState>("state"), arg::text("email")}, cloud_forgot_password},
    {"cloud_reset_password",
     {arg::state<CloudState>("state"), arg::text("email"), arg::text("code"), arg::text("new_password")},
     cloud_reset_password},
    {"cloud_logout", {arg::state<CloudState>("state"), arg::state<MobileRelayState>("relay")}, cloud_logout},
    {"cloud_account_status", {arg::state<CloudState>("state")}, cloud_account_status},
};

}  // namespace wexo::commands::cloud
