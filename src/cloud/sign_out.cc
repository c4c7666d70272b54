#include "cloud/sign_out.h"

#include "common/log.h"

namespace wexo::cloud {

void sign_out(const CloudState& cloud, const MobileRelayState& relay) {
  {
    auto slot = relay->lock();
    if (slot->running()) {
      slot->stop();  // the connection is gone before the session is cleared
      log::info("[Cloud] Stopped mobile relay on logout");
    }
  }
  cloud->lock()->clear_session();  // the two locks are never held together
}

}  // namespace wexo::cloud
