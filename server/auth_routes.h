// The HTTP face of the e-mail and password accounts (auth.h): one thin
// handler per endpoint, each reading its JSON members, making one call and
// shaping one reply.
//
//   POST /auth/register         {"email","password","name"} -> {"verification_required": true, "email"}
//   POST /auth/verify-email     {"email","code"}            -> {"access_token","refresh_token","user"}
//   POST /auth/login            {"email","password"}        -> {"access_token","refresh_token","account"}
//   POST /auth/resend-code      {"email","purpose"}         -> {"status": "ok"}  purpose "verify" or "reset"
//   POST /auth/forgot-password  {"email"}                   -> {"status": "ok"}
//   POST /auth/reset-password   {"email","code","newPassword"} -> {"status": "ok"}
//   POST /auth/refresh          {"refresh_token"}           -> {"access_token","refresh_token"}
//   GET  /auth/me               Authorization: Bearer TOKEN -> the profile
#pragma once

#include <string_view>
#include <vector>

#include "server/routes.h"

namespace wexo::server {

std::vector<Route> auth_routes();

// The account whose valid access token the request carries as bearer; the
// check of every route that needs a signed-in account. Refuses
// invalid_token (401).
Outcome<Account> signed_in_account(const Request& request, Services& services);

}  // namespace wexo::server
