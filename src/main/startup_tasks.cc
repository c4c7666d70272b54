#include "main/startup_tasks.h"

namespace wexo {

void auth_bootstrap_task(const host::AppHandle& app, CloudState cloud, MobileRelayState relay) {
  (void)cloud;
  (void)relay;
  (void)app.emit("auth_ready", json::object());  // a failed emit changes nothing
}

}  // namespace wexo
