/*
 * Puts the steps of each backup operation in order: key, payload, cipher and transfer, and for a
 * restore the write into the local vault. push_to_cloud and pull_from_cloud_with_key return the
 * first failing step's text, while the automatic variants log it and carry on. Automatic push and
 * backfill both go through push_to_cloud. Both restores compare the bundle's version before
 * decrypting, because decrypt_payload ignores it.
 */
#include "cloud/vault_sync/sync.h"

#include "cloud/vault_sync/bundle.h"
#include "cloud/vault_sync/local_credentials.h"
#include "cloud/vault_sync/transfer.h"
#include "cloud/vault_sync/vault_entry.h"
#include "cloud/vault_sync/vault_key.h"
#include "common/log.h"
#include "teller/credentials.h"

namespace wexo::cloud::vault_sync {
namespace {

// The stored vault key, overwritten when it goes.
struct HeldKey {
  std::string bytes;
  // Runs on every way out of the function that holds the key, so the early error returns need no
  // cleanup of their own.
  ~HeldKey() { teller::wipe_secret(bytes); }
};

Error unsupported_version(std::uint32_t version) {
  return fail("Vault bundle version " + std::to_string(version) + " not supported \u2014 please update Wexo");
}

bool app_id_stored() { return vault_entry_present("teller.app_id"); }

}  // namespace

Status push_to_cloud(CloudClient& client) {
  Result<std::string> loaded = load_local_vault_key();
  if (!loaded) return std::move(loaded).take_error();
  const HeldKey key{std::move(*loaded)};
  // Gathering and encrypting come before any upload, so a device with incomplete credentials fails
  // here and leaves the cloud slot as it was.
  Result<VaultSyncPayload> payload = build_sync_payload();
  if (!payload) return std::move(payload).take_error();
  Result<EncryptedVaultBundle> bundle = encrypt_payload(*payload, key.bytes);
  if (!bundle) return std::move(bundle).take_error();
  if (Status uploaded = upload_vault_bundle(client, *bundle); !uploaded) return uploaded;
  log::info("[VaultSync] Pushed encrypted vault to cloud");
  return {};
}

void try_auto_push(CloudClient& client) {
  // A device without a vault key is a normal state, not a failure, so nothing is logged.
  if (!has_vault_key()) return;
  if (Status pushed = push_to_cloud(client); !pushed) {
    log::warn("[VaultSync] Auto-push failed (will retry on next change): " + pushed.error());
  }
}

Result<bool> pull_from_cloud_with_key(CloudClient& client, std::string_view vault_key) {
  auto bundle = download_vault_bundle(client);
  if (!bundle) return std::move(bundle).take_error();
  // The result has two layers: an error means the download failed, an empty optional means the
  // account holds no bundle.
  if (!*bundle) return false;
  // Any other version is refused, lower ones as well as higher ones: with kBundleVersion 1, both 0
  // and 2 end here.
  if ((*bundle)->version != kBundleVersion) return unsupported_version((*bundle)->version);
  Result<VaultSyncPayload> payload = decrypt_payload(**bundle, vault_key);
  if (!payload) return std::move(payload).take_error();
  if (Status applied = apply_sync_payload(*payload); !applied) return std::move(applied).take_error();
  // The key is stored last, once it has decrypted the bundle and the payload is applied, so a
  // mistyped key never replaces the stored one. If only this step fails, the call reports an error
  // although the credentials are already restored.
  if (Status stored = store_vault_key(vault_key); !stored) return std::move(stored).take_error();
  log::info("[VaultSync] Restored credentials from cloud");
  return true;
}

bool auto_pull_if_paired(CloudClient& client) {
  if (!has_vault_key()) return false;
  Result<std::string> loaded = load_local_vault_key();
  if (!loaded) {
    log::warn("[VaultSync] Auto-pull: failed to load local vault key: " + loaded.error());
    return false;
  }
  const HeldKey key{std::move(*loaded)};
  auto bundle = download_vault_bundle(client);
  if (!bundle) {
    log::warn("[VaultSync] Auto-pull: download failed: " + bundle.error());
    return false;
  }
  // An empty slot is no failure, so it answers false without a warning.
  if (!*bundle) return false;
  if ((*bundle)->version != kBundleVersion) {
    log::warn("[VaultSync] Auto-pull: unsupported bundle version " + std::to_string((*bundle)->version));
    return false;
  }
  Result<VaultSyncPayload> payload = decrypt_payload(**bundle, key.bytes);
  if (!payload) {
    log::warn("[VaultSync] Auto-pull: decryption failed: " + payload.error());
    return false;
  }
  // The stored key opened the bundle, so unlike pull_from_cloud_with_key there is no key to save
  // afterwards.
  if (Status applied = apply_sync_payload(*payload); !applied) {
    log::warn("[VaultSync] Auto-pull: apply failed: " + applied.error());
    return false;
  }
  log::info("[VaultSync] Auto-pull complete \u2014 applied " + std::to_string(payload->enrollments.size()) +
            " enrollments from cloud");
  return true;
}

bool backfill_push_if_needed(CloudClient& client) {
  // Both conditions are local, so a device with nothing to upload answers without a network
  // request.
  if (!has_vault_key() || !app_id_stored()) return false;
  auto bundle = download_vault_bundle(client);
  if (!bundle) {
    log::warn("[VaultSync] Backfill check failed: " + bundle.error());
    return false;
  }
  // Any bundle in the slot stops the backfill, whatever its version or content, so an existing
  // backup is not overwritten from here. The costly key derivation in push_to_cloud is reached
  // only for an empty slot.
  if (*bundle) return false;
  if (Status pushed = push_to_cloud(client); !pushed) {
    log::warn("[VaultSync] Backfill push failed: " + pushed.error());
    return false;
  }
  log::info("[VaultSync] Backfill push complete \u2014 local credentials uploaded for the first time");
  return true;
}

LocalSyncFlags local_sync_flags() { return {.has_local_creds = app_id_stored(), .has_vault_key = has_vault_key()}; }

json vault_sync_status(CloudClient& client, const LocalSyncFlags& local) {
  // These two defaults are the answer for a client that is not signed in; no download is tried
  // then.
  json health = "not_authenticated";
  bool has_remote_bundle = false;
  if (client.is_authenticated()) {
    auto bundle = download_vault_bundle(client);
    if (bundle) {
      has_remote_bundle = bundle->has_value();
      // The nested braces build an object in an object, such as {"ok":{"has_bundle":true}}. An
      // empty slot is still "ok", with false inside.
      health = json{{"ok", {{"has_bundle", has_remote_bundle}}}};
    } else {
      // The two failures are told apart only by this wording in the download's error. If that text
      // changes, a missing endpoint is reported as "unavailable".
      const bool missing = bundle.error().find("vault_sync endpoint missing") != std::string::npos;
      health = json{{missing ? "endpoint_missing" : "unavailable", {{"detail", bundle.error()}}}};
    }
  }
  return json{{"has_local_creds", local.has_local_creds},
              {"has_vault_key", local.has_vault_key},
              {"has_remote_bundle", has_remote_bundle},
              {"health", std::move(health)}};
}

}  // namespace wexo::cloud::vault_sync
