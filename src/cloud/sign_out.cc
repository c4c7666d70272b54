#include "cloud/sign_out.h"

#include "common/log.h"

namespace wexo::cloud {

void sign_out(const CloudState& cloud, const MobileRelayState& relay) {
  {
    auto slot = relay->lock();
    if (slot->running) {
      *slot = MobileRelayHandle{};  // the slot holds nothing but the task's mark: emptying it stops the relay
      log::info("[Cloud] Stopped mobile relay on logout");
    }
  }
  cloud->lock()->clear_session();  // the two locks are never held together
}

}  // namespace wexo::cloud
