// The application's entry to the local vault (libs/wexo_vault).
//
// init() points the vault at the data directory's "vault.enc" and migrates
// the older "vault.json" once. The other operations forward to the library
// with its results and errors, after handing it the key material from the
// settings (on first use, so they work also before init()). All are
// synchronous and thread-safe; the vault's one mutex orders them. Errors are
// the library's texts, "poisoned lock: another task failed inside" included.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace wexo::vault {

// Called once by the setup hook before any command runs. Reports what it
// finds on standard error only; nothing it meets stops the start.
void init();

// The vault file that init() chose; empty before init().
std::filesystem::path vault_path();

// The value of `key`, or nullopt when it is absent.
Result<std::optional<std::string>> get(std::string_view key);

// Inserts or replaces the entry; it is on disk when this returns ok.
Status set(std::string_view key, std::string_view value);

// Inserts or replaces every entry in one save: all of them reach the file,
// or none does (and none stays in memory either).
Status set_all(const std::vector<std::pair<std::string, std::string>>& entries);

// True when the key was present (the vault is then saved), false otherwise.
Result<bool> delete_key(std::string_view key);

// The keys that begin with `prefix` (byte by byte), in no particular order.
Result<std::vector<std::string>> list(std::string_view prefix);

// Removes every entry whose key is not in `keep` and saves the vault.
Status wipe_except(const std::vector<std::string>& keep);

}  // namespace wexo::vault
