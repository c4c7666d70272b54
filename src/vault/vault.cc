#include "vault/vault.h"

#include <mutex>

#include "config/data_dir.h"

namespace wexo::vault {
namespace {

std::mutex path_mutex;
std::filesystem::path path;  // guarded by path_mutex

}  // namespace

void init() {
  std::lock_guard lock(path_mutex);
  path = config::data_dir() / "vault.enc";
}

std::filesystem::path vault_path() {
  std::lock_guard lock(path_mutex);
  return path;
}

}  // namespace wexo::vault
