// Reading the vault entries that the backup and the pairing hand on, with
// the two rules they share: an entry that must be there, and presence alone.
// Thread-safe (each read holds the vault's lock).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::cloud::vault_sync {

// The entry's text. Fails with the vault's text, or `absent` when there is
// no such entry.
Result<std::string> required_vault_entry(std::string_view key, std::string_view absent);

// True when the entry exists, whatever it holds; false also when the vault
// cannot be read.
bool vault_entry_present(std::string_view key);

}  // namespace wexo::cloud::vault_sync
