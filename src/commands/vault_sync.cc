/*
 * Connects the page's key and backup commands to the vault sync operations and shapes their
 * results as JSON. Commands that reach the cloud hold the CloudState lock through the local
 * `client`, which is released when the function returns. Operations that give a plain bool have no
 * failure to pass on, while the others hand their error text to the page.
 */
#include "commands/vault_sync.h"

#include <openssl/crypto.h>

#include "cloud/vault_sync/sync.h"
#include "cloud/vault_sync/transfer.h"
#include "cloud/vault_sync/vault_key.h"

namespace wexo::commands::vault_sync {

namespace domain = wexo::cloud::vault_sync;

namespace {

Result<json> key_reply(Result<std::string> shown) {
  if (!shown) return std::move(shown).take_error();
  return json{{"vault_key", std::move(*shown)}};
}

}  // namespace

Result<json> vault_has_key(const host::Call&) { return json{{"has_key", domain::has_vault_key()}}; }

Result<json> vault_generate_key(const host::Call&) { return key_reply(domain::generate_vault_key()); }

Result<json> vault_ensure_key(const host::Call&) { return key_reply(domain::ensure_vault_key()); }

Result<json> vault_get_key_display(const host::Call&) {
  // Two layers: the outer result fails when the lookup fails, the inner optional is empty when no
  // key is stored. Only the first rejects the call.
  auto shown = domain::get_vault_key_display();
  if (!shown) return std::move(shown).take_error();
  return json{{"vault_key", *shown ? json(**shown) : json(nullptr)}};
}

Result<json> vault_sync_push(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  if (Status pushed = domain::push_to_cloud(*client); !pushed) return std::move(pushed).take_error();
  return json{{"status", "ok"}};
}

Result<json> vault_sync_pull(const host::Call& call) {
  // A key that does not parse ends the call here, without waiting for a running backup.
  Result<std::string> key = domain::parse_vault_key(call.text("vault_key"));
  if (!key) return std::move(key).take_error();
  auto client = call.state<CloudState>()->lock();
  Result<bool> restored = domain::pull_from_cloud_with_key(*client, *key);
  // Wipes the parsed key before the result is examined, so a failed pull clears it too.
  // OPENSSL_cleanse is not optimised away, as a plain memset of a dying buffer may be.
  OPENSSL_cleanse(key->data(), key->size());
  if (!restored) return std::move(restored).take_error();
  return json{{"restored", *restored}};
}

Result<json> vault_sync_auto_pull(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return json{{"pulled", domain::auto_pull_if_paired(*client)}};
}

Result<json> vault_sync_backfill(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return json{{"pushed", domain::backfill_push_if_needed(*client)}};
}

Result<json> vault_sync_status(const host::Call& call) {
  // Read before the lock is taken, so that local work does not lengthen the time other cloud
  // commands wait.
  const domain::LocalSyncFlags local = domain::local_sync_flags();
  auto client = call.state<CloudState>()->lock();
  return domain::vault_sync_status(*client, local);
}

Result<json> vault_sync_delete(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  if (Status deleted = domain::delete_vault_bundle(*client); !deleted) return std::move(deleted).take_error();
  return json{{"status", "deleted"}};
}

}  // namespace wexo::commands::vault_sync
