/*
 * Holds one replaceable callback and runs it on request under the cloud state's lock.
 */
#include "teller/neighbours.h"

#include <mutex>

#include "cloud/shared_state.h"

namespace wexo::teller::neighbours {
namespace {

std::mutex hooks_mutex;
VaultPush vault_push;  // guarded by hooks_mutex

}  // namespace

void set_vault_push(VaultPush push) {
  std::lock_guard lock(hooks_mutex);
  vault_push = std::move(push);
}

void try_auto_push(const CloudState& cloud) {
  VaultPush push;
  {
    std::lock_guard lock(hooks_mutex);
    // Copied so that hooks_mutex is not held while waiting for the cloud lock.
    push = vault_push;
  }
  if (!push) return;
  auto guard = cloud->lock();
  push(*guard);
}

}  // namespace wexo::teller::neighbours
