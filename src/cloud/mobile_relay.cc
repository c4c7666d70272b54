#include "cloud/mobile_relay.h"

#include <system_error>
#include <utility>

#include "cloud/mobile_relay/device.h"
#include "cloud/mobile_relay/dispatch.h"
#include "cloud/mobile_relay/relay_log.h"
#include "cloud/session_files.h"
#include "common/log.h"
#include "config/data_dir.h"

namespace wexo::cloud {

MobileRelayHandle::MobileRelayHandle(Starter starter, std::filesystem::path token_file)
    : starter_(std::move(starter)),
      token_file_(token_file.empty() ? config::data_dir() / kRelayTokenFile : std::move(token_file)) {}

// A handle that goes while its task runs (the program ending) lets the task
// go with the runtime; it does not wait for it.
MobileRelayHandle::~MobileRelayHandle() = default;

void MobileRelayHandle::start(std::string token) {
  if (task_) return;
  log::info("[MobileRelay] starting relay task");
  if (Result<std::string> sealed = seal(json{{"auth_token", token}}.dump()); sealed) {
    (void)write_session_file(token_file_, *sealed);  // a failed write is ignored: the relay starts anyway
  } else {
    log::error("[MobileRelay] DPAPI protect failed for relay token: " + sealed.error());
  }
  task_ = starter_(std::move(token));
}

void MobileRelayHandle::stop() {
  if (auto task = std::exchange(task_, nullptr)) {
    task->stop();
    log::info("[MobileRelay] relay task stopped");
  }
  std::error_code ignored;  // a failed removal is ignored
  std::filesystem::remove(token_file_, ignored);
}

MobileRelayHandle::Starter relay_starter(host::Runtime& runtime) {
  return [&runtime](std::string token) {
    auto log = [&runtime](std::string_view line) { mobile_relay::relay_log(runtime, line); };
    return mobile_relay::RelayTask::start(
        runtime, std::move(token), {mobile_relay::get_device_id(), mobile_relay::get_device_name()},
        mobile_relay::default_relay_options(), mobile_relay::default_services(log), log);
  };
}

}  // namespace wexo::cloud
