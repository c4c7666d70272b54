// The application's entry to the local vault.
#pragma once

#include <filesystem>

namespace wexo::vault {

// Points the vault at "vault.enc" in the data directory. Called once by the
// setup hook before any command runs; the vault itself loads on first use.
void init();

// The vault file that init() chose; empty before init().
std::filesystem::path vault_path();

}  // namespace wexo::vault
