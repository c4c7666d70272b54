#include "main/setup.h"

#include "cloud/client.h"
#include "main/command_table.h"
#include "main/startup_tasks.h"
#include "vault/vault.h"

namespace wexo {

Result<SharedState> register_shared_state(const host::AppHandle& app) {
  SharedState shared{
      .cloud = host::make_shared_lock(cloud::CloudClient::create()),
      .relay = host::make_shared_lock(cloud::MobileRelayHandle{}),
  };
  app.states().manage<CloudState>(shared.cloud);
  app.states().manage<MobileRelayState>(shared.relay);
  if (Status checked = host::check_states(command_table(), app.states()); !checked) {
    return std::move(checked).take_error();
  }
  return shared;
}

Status setup(const host::AppHandle& app) {
  vault::init();

  Result<SharedState> shared = register_shared_state(app);
  if (!shared) return std::move(shared).take_error();

  app.runtime().spawn([app, shared = *shared] { auth_bootstrap_task(app, shared.cloud, shared.relay); });

  (void)app.emit("backend_ready", json::object());  // nobody may listen yet; the page also asks is_backend_ready
  return {};
}

}  // namespace wexo
