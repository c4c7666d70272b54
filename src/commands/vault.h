// The vault commands: the page reads, writes, deletes and lists vault
// entries by key. Each answers one JSON object; a rejected key or a vault
// failure rejects the call with that failure's text unchanged. They run
// serially on the blocking pool: every vault operation holds the vault's one
// lock while it reads or writes the file, so a burst of them as tasks would
// hold every worker waiting for that lock.
#pragma once

#include <string_view>

#include "host/call.h"

namespace wexo::commands::vault {

// Succeeds for a key of 1 to 512 bytes (UTF-8) without control characters
// (U+0000 to U+001F, U+007F to U+009F); fails with "Field path must not be
// empty", "Field path too long (max 512 chars)" or "Field path contains
// invalid characters".
Status validate_field_path(std::string_view key);

Result<json> vault_get(const host::Call&);
Result<json> vault_set(const host::Call&);
Result<json> vault_delete(const host::Call&);
Result<json> vault_list(const host::Call&);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"vault_get", {arg::text("field_path")}, vault_get, host::Dispatch::Serial},
    {"vault_set", {arg::text("field_path"), arg::text("value")}, vault_set, host::Dispatch::Serial},
    {"vault_delete", {arg::text("field_path")}, vault_delete, host::Dispatch::Serial},
    {"vault_list", {arg::text("prefix")}, vault_list, host::Dispatch::Serial},
};

}  // namespace wexo::commands::vault
