/*
 * Reports and switches mobile access by combining two locked objects, the cloud client and the
 * relay slot. Every public function here locks the client first and the slot second, and holds
 * both until it returns, so the values taken from them in one answer belong to the same moment.
 * Keeping that one order stops two of these calls from deadlocking each other.
 */
#include "cloud/mobile_access.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "cloud/mobile_relay/device.h"
#include "cloud/mobile_relay/relay_log.h"
#include "config/data_dir.h"

namespace wexo::cloud {
namespace {

bool file_exists(const std::filesystem::path& path) {
  // The overload with an error code does not throw for a path that cannot be examined; such a path
  // counts as absent.
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

std::string read_or_empty(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

json mobile_access_get_status(const CloudState& cloud, const MobileRelayState& relay) {
  auto client = cloud->lock();
  auto slot = relay->lock();
  return json{{"authenticated", client->auth_token.has_value()},
              {"enabled", client->mobile_access_enabled},
              {"relay_running", slot->running()}};
}

json mobile_access_set_enabled(const CloudState& cloud, const MobileRelayState& relay, bool enabled) {
  auto client = cloud->lock();
  client->set_mobile_access_enabled(enabled);
  auto slot = relay->lock();
  if (!enabled) {
    slot->stop();
    return json{{"enabled", false}, {"ok", true}, {"relay_running", slot->running()}};
  }
  // The client has been locked since before the flag was saved, so the token tested here is the
  // one passed to start() below. Without a token the slot is left as it was.
  if (!client->auth_token) {
    return json{{"enabled", true}, {"error", kRelayNeedsSignIn}, {"ok", false}};
  }
  // start() does nothing while a task runs, so switching on twice keeps the first task and the
  // token it was given.
  slot->start(*client->auth_token);
  return json{{"enabled", true}, {"ok", true}, {"relay_running", slot->running()}};
}

json mobile_relay_diagnostics(const CloudState& cloud, const MobileRelayState& relay) {
  auto client = cloud->lock();
  auto slot = relay->lock();
  const std::string log_text = read_or_empty(mobile_relay::relay_log_path());
  return json{{"debug_log_lines", mobile_relay::last_lines_count(log_text)},
              {"has_auth_token", client->auth_token.has_value()},
              {"has_device_id", file_exists(config::data_dir() / mobile_relay::kDeviceIdFile)},
              {"mobile_enabled", client->mobile_access_enabled},
              {"relay_running", slot->running()},
              {"relay_token_file_exists", file_exists(slot->token_file())}};
}

}  // namespace wexo::cloud
