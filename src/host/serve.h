// Connecting the loopback server to a running application.
#pragma once

#include "host/app_handle.h"
#include "host/http_server.h"

namespace wexo::host {

// The server hooks that send invocations to `app`, stream its events and
// serve `pages`.
ServerHooks hooks_for(const AppHandle& app, PageHandler pages);

}  // namespace wexo::host
