// The slot of the mobile relay: at most one relay task, started with the
// access token held at that moment and stopped by mobile access being
// switched off or by sign-out.
//
//   "relay_token.json"  base64 of the machine-key protected compact JSON
//                       {"auth_token": token}; mode 0600; written by every
//                       start that starts a task, removed by every stop.
//                       Nothing reads it back: only its presence is reported.
//
// The handle lives behind MobileRelayState (cloud/shared_state.h), whose lock
// serialises start and stop. Not thread-safe by itself.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cloud/mobile_relay/relay_task.h"

namespace wexo::cloud {

inline constexpr std::string_view kRelayTokenFile = "relay_token.json";

class MobileRelayHandle {
 public:
  // Makes the relay task for a token (the program's: relay_starter()).
  using Starter = std::function<std::shared_ptr<mobile_relay::RelayTask>(std::string token)>;

  // `token_file` defaults to the data directory's "relay_token.json".
  explicit MobileRelayHandle(Starter starter, std::filesystem::path token_file = {});
  ~MobileRelayHandle();
  MobileRelayHandle(MobileRelayHandle&&) = default;
  MobileRelayHandle& operator=(MobileRelayHandle&&) = default;

  // True while a task started here has not been stopped.
  bool running() const { return task_ != nullptr; }

  // Unless a task runs: logs "[MobileRelay] starting relay task", writes the
  // token file (a failed protection is logged and leaves no file; a failed
  // write is ignored) and starts the task with `token` in every case.
  void start(std::string token);

  // Stops the task if one runs (logging "[MobileRelay] relay task stopped")
  // and, in every case, removes the token file when present.
  void stop();

  const std::filesystem::path& token_file() const { return token_file_; }

 private:
  Starter starter_;
  std::filesystem::path token_file_;
  std::shared_ptr<mobile_relay::RelayTask> task_;
};

// The program's starter: a relay task on `runtime` with this desktop's
// device id and name, the relay address and trust settings, the dispatcher
// of this build, and the relay log.
MobileRelayHandle::Starter relay_starter(host::Runtime& runtime);

}  // namespace wexo::cloud
