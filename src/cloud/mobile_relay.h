// The slot of the mobile relay: empty until the relay is started.
#pragma once

namespace wexo::cloud {

struct MobileRelayHandle {
  bool running = false;  // true while a relay task runs
};

}  // namespace wexo::cloud
