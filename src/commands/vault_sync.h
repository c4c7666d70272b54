// The vault key and cloud backup commands of the page.
//
// The key commands take no lock of the cloud; the backup commands take
// CloudState from just before their first cloud access to their answer, so
// other cloud commands wait for a running backup. The work is in
// cloud/vault_sync/; failures reach the page as the operation's text.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::vault_sync {

// {"has_key": bool}. Never rejects.
Result<json> vault_has_key(const host::Call& call);
// {"vault_key": text form} of a new key that replaces the stored one.
Result<json> vault_generate_key(const host::Call& call);
// {"vault_key": text form} of the stored key, made first when none is.
Result<json> vault_ensure_key(const host::Call& call);
// {"vault_key": text form, or null when no key is stored}.
Result<json> vault_get_key_display(const host::Call& call);

// {"status": "ok"}.
Result<json> vault_sync_push(const host::Call& call);
// {"restored": bool}; the typed key is read before the cloud lock is taken.
Result<json> vault_sync_pull(const host::Call& call);
// {"pulled": bool}. Never rejects.
Result<json> vault_sync_auto_pull(const host::Call& call);
// {"pushed": bool}. Never rejects.
Result<json> vault_sync_backfill(const host::Call& call);
// {"has_local_creds", "has_vault_key", "has_remote_bundle", "health"}. Never rejects.
Result<json> vault_sync_status(const host::Call& call);
// {"status": "deleted"}.
Result<json> vault_sync_delete(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"vault_has_key", {}, vault_has_key},
    {"vault_generate_key", {}, vault_generate_key},
    {"vault_ensure_key", {}, vault_ensure_key},
    {"vault_get_key_display", {}, vault_get_key_display},
    {"vault_sync_push", {arg::state<CloudState>("state")}, vault_sync_push},
    {"vault_sync_pull", {arg::state<CloudState>("state"), arg::text("vault_key")}, vault_sync_pull},
    {"vault_sync_auto_pull", {arg::state<CloudState>("state")}, vault_sync_auto_pull},
    {"vault_sync_backfill", {arg::state<CloudState>("state")}, vault_sync_backfill},
    {"vault_sync_status", {arg::state<CloudState>("state")}, vault_sync_status},
    {"vault_sync_delete", {arg::state<CloudState>("state")}, vault_sync_delete},
};

}  // namespace wexo::commands::vault_sync
