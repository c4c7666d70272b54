#include "teller/neighbours.h"

#include <mutex>

#include "cloud/shared_state.h"

namespace wexo::teller::neighbours {
namespace {

std::mutex hooks_mutex;
VaultPush vault_push;                  // guarded by hooks_mutex
NotificationCheck notification_check;  // guarded by hooks_mutex

}  // namespace

void set_vault_push(VaultPush push) {
  std::lock_guard lock(hooks_mutex);
  vault_push = std::move(push);
}

void set_notification_check(NotificationCheck check) {
  std::lock_guard lock(hooks_mutex);
  notification_check = std::move(check);
}

void try_auto_push(const CloudState& cloud) {
  VaultPush push;
  {
    std::lock_guard lock(hooks_mutex);
    push = vault_push;
  }
  if (!push) return;
  auto guard = cloud->lock();
  push(*guard);
}

std::optional<Result<json>> check_and_notify(const host::Emit& emit) {
  NotificationCheck check;
  {
    std::lock_guard lock(hooks_mutex);
    check = notification_check;
  }
  if (!check) return std::nullopt;
  return check(emit);
}

}  // namespace wexo::teller::neighbours
