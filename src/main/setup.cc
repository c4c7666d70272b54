#include "main/setup.h"

#include "cloud/client.h"
#include "main/shared_state.h"
#include "main/startup_tasks.h"
#include "vault/vault.h"

namespace wexo {

void setup(const host::AppHandle& app) {
  vault::init();

  CloudState cloud = host::make_shared_lock(cloud::CloudClient::create());
  app.states().manage<CloudState>(cloud);

  MobileRelayState relay = host::make_shared_lock(cloud::MobileRelayHandle{});
  app.states().manage<MobileRelayState>(relay);

  app.runtime().spawn([app, cloud, relay] { auth_bootstrap_task(app, cloud, relay); });

  (void)app.emit("backend_ready", json::object());  // nobody may listen yet; the page also asks is_backend_ready
}

}  // namespace wexo
