#include "main/setup.h"

#include "cloud/client.h"
#include "cloud/vault_sync/sync.h"
#include "common/log.h"
#include "main/command_table.h"
#include "main/stale_files.h"
#include "main/startup_tasks.h"
#include "teller/cache/connection.h"
#include "teller/dashboard/cached.h"
#include "teller/neighbours.h"
#include "vault/vault.h"

namespace wexo {
namespace {

// A store that cannot be opened is said at start; every store command then
// fails with the same text.
void open_store_or_report() {
  if (Status opened = teller::cache::open_store(); !opened) {
    log::error("[TellerCache] " + opened.error() + " (" + teller::cache::store_file().string() +
               "); every command that needs the store fails with this error");
  }
}

// Claims this run's staging folder and removes those of runs that ended
// without removing theirs.
void claim_staging_and_remove_stale(const std::filesystem::path& own) {
  if (own.empty()) return;  // this run has none (the host said why)
  if (Status claimed = claim_staging_folder(own); !claimed) {
    log::warn("[Startup] cannot claim the staging folder " + own.string() + ": " + claimed.error());
  }
  const auto removed = remove_stale_staging_folders(own.parent_path(), own);
  if (!removed.empty()) {
    log::info("[Startup] removed " + std::to_string(removed.size()) + " staging folders left by earlier runs");
  }
}

}  // namespace

Result<SharedState> register_shared_state(const host::AppHandle& app) {
  SharedState shared{
      .cloud = host::make_shared_lock(cloud::CloudClient::create()),
      .relay = host::make_shared_lock(cloud::MobileRelayHandle(cloud::relay_starter(app.runtime()))),
  };
  app.states().manage<CloudState>(shared.cloud);
  app.states().manage<MobileRelayState>(shared.relay);
  if (Status checked = host::check_states(command_table(), app.states()); !checked) {
    return std::move(checked).take_error();
  }
  return shared;
}

Status setup(const host::AppHandle& app) {
  claim_staging_and_remove_stale(app.staging_dir());
  vault::init();
  // The bank-connection commands offer every change of the credentials to
  // the cloud backup.
  teller::neighbours::set_vault_push(cloud::vault_sync::try_auto_push);
  // Creating or migrating the store takes longer than everything else the
  // start does, and no answer but the store's own needs it: it runs beside
  // serving, and every store operation waits for its outcome in db(). The
  // cached dashboard's text is written next, while the page is still
  // loading, so that the page's first request finds it rather than reading
  // every stored transaction.
  app.runtime().spawn_blocking([] {
    open_store_or_report();
    teller::dashboard::warm_cached_dashboard();
  });

  Result<SharedState> shared = register_shared_state(app);
  if (!shared) return std::move(shared).take_error();

  app.runtime().spawn([app, shared = *shared] { auth_bootstrap_task(app, shared.cloud, shared.relay); });

  (void)app.emit("backend_ready", json::object());  // nobody may listen yet; the page also asks is_backend_ready
  return {};
}

}  // namespace wexo
