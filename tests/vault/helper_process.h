// Runs tests/vault/vault_helper.cc, the vault's second process, with a HOME
// of the test's choosing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "vault/child_process.h"

namespace wexo::testing {

inline Finished run_vault_helper(const std::filesystem::path& home, const std::vector<std::string>& args) {
  return run_child(WEXO_VAULT_HELPER_PATH, args, {{"HOME", home.string()}});
}

}  // namespace wexo::testing
