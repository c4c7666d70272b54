// Browser sign-in: the provider page that the desktop opens in the system
// browser, a plain form of this server's own that signs in with the
// account's e-mail address and password and sends the browser back to the
// desktop's loopback callback.
//
//   GET  /auth/:provider?client=desktop&local_port=P&state=S
//        the form ("google" or "apple"; P one of the desktop's callback
//        ports 17343-17352; S not empty, at most 512 bytes), its
//        values carried in hidden fields.
//   POST /auth/:provider (form fields client, local_port, state, email,
//        password, action)
//        good credentials: 302 to http://127.0.0.1:P/auth/callback?state=S
//          &access_token=A&refresh_token=R;
//        refused (wrong password, unverified, over the failure limit): the
//          form again with the reason, under the refusal's status;
//        action "cancel": 302 to the callback with error=access_denied and
//          an error_description.
// The browser is only ever sent to 127.0.0.1. A bad port, state, client or
// provider is answered with an error body, never with a redirect.
#pragma once

#include <vector>

#include "server/routes.h"

namespace wexo::server {

std::vector<Route> browser_sign_in_routes();

}  // namespace wexo::server
