#include "main/startup_tasks.h"

#include <optional>
#include <string>

#include "cloud/mobile_relay/relay_log.h"
#include "cloud/session_check.h"
#include "common/calendar.h"
#include "config/data_dir.h"
#include "schedules/runner.h"
#include "teller/hourly_sync.h"
#include "teller/notifications/desktop_notice.h"

namespace wexo {
namespace {

// "[<local time>] mobile_enabled=<bool>, has_token=<bool>\n", appended to
// relay_debug.log by the relay log's one writer; a failed write loses it.
std::string relay_debug_line(bool mobile_enabled, bool has_token) {
  return "[" + local_time_now("%Y-%m-%d %H:%M:%S") + "] mobile_enabled=" + (mobile_enabled ? "true" : "false") +
         ", has_token=" + (has_token ? "true" : "false") + "\n";
}

}  // namespace

void auth_bootstrap_task(const host::AppHandle& app, CloudState cloud, MobileRelayState relay) {
  {
    // Held through the check, network waits and refresh included, so that no
    // command sees the session before it is settled.
    auto client = cloud->lock();
    cloud::settle_restored_session(*client);
  }
  (void)app.emit("auth_ready", json::object());  // a failed emit changes nothing

  bool mobile_enabled = false;
  std::optional<std::string> token;
  {
    auto client = cloud->lock();
    mobile_enabled = client->mobile_access_enabled;
    token = client->auth_token;
  }
  cloud::mobile_relay::append_relay_log_line(app.runtime(), relay_debug_line(mobile_enabled, token.has_value()));

  // The two locks are never held together: the cloud lock is released above.
  if (mobile_enabled && token) relay->lock()->start(std::move(*token));

  schedules::start_scheduler(app.runtime());

  teller::hourly_sync_task(app.runtime(), teller::notifications::notification_emitter(app));
}

}  // namespace wexo
