#include "main/startup_tasks.h"

#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include "cloud/session_check.h"
#include "config/data_dir.h"
#include "schedules/runner.h"
#include "teller/hourly_sync.h"
#include "teller/notifications/desktop_notice.h"

namespace wexo {
namespace {

// "[<local time>] mobile_enabled=<bool>, has_token=<bool>\n", appended to
// relay_debug.log in the data directory; a failed write loses the line.
void append_relay_debug_line(bool mobile_enabled, bool has_token) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::ofstream log(config::data_dir() / "relay_debug.log", std::ios::app);
  log << "[" << stamp << "] mobile_enabled=" << (mobile_enabled ? "true" : "false")
      << ", has_token=" << (has_token ? "true" : "false") << "\n";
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
  bool has_token = false;
  {
    auto client = cloud->lock();
    mobile_enabled = client->mobile_access_enabled;
    has_token = client->auth_token.has_value();
  }
  append_relay_debug_line(mobile_enabled, has_token);

  // The mobile relay (started when mobile access is on and a token is held)
  // starts here once it exists.
  (void)relay;

  schedules::start_scheduler(app.runtime());

  teller::hourly_sync_task(app.runtime(), teller::notifications::notification_emitter(app));
}

}  // namespace wexo
