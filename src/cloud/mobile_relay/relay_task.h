// The relay task: one outgoing WebSocket to the cloud relay, kept open and
// reopened until the task is stopped, serving the phone app's requests.
//
// Each connection offers the subprotocols "relay-v1" and "bearer-" + the
// access token (the relay authenticates the desktop by it; the token never
// reaches a log line, only its length), sends the hello frame
// {"device_id", "device_name", "type": "hello"}, a WebSocket ping every
// `ping_interval`, answers JSON {"type": "ping"} with {"type": "pong"}, and
// runs each request {"req_id", "cmd", "params", "client_id"} through
// `dispatch` in a task of its own, one at a time, within `command_limit`
// and the per-client rate limit. A connection that ends cleanly is reopened
// at once; a failed one after the back-off delay (1, 2, 4, ... units, at
// most `backoff_max` units). The token, device id and name are fixed for
// the task's life.
//
// Everything runs on the runtime's io_context under one strand; commands run
// on the worker pool. Thread-safe: start and stop may be called from any
// worker (not from an io_context thread, since stop waits for the strand).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cloud/mobile_relay/dispatch.h"
#include "cloud/mobile_relay/endpoint.h"
#include "cloud/mobile_relay/rate_limit.h"
#include "host/runtime.h"

namespace wexo::cloud::mobile_relay {

struct RelayOptions {
  RelayEndpoint endpoint;     // a host left empty: every attempt fails with endpoint_error
  std::string endpoint_error;
  std::string ca_file;  // trusted roots for wss; empty: the system's
  std::chrono::steady_clock::duration ping_interval = std::chrono::seconds(3);
  std::chrono::steady_clock::duration command_limit = std::chrono::seconds(120);
  std::chrono::steady_clock::duration backoff_unit = std::chrono::seconds(1);
  std::uint64_t backoff_max = 30;  // in units
  RateLimits rate_limits{};
};

// The options of this program: relay_endpoint() (an unusable address gives
// an endpoint whose every connection fails with its text) and "tls.ca_file".
RelayOptions default_relay_options();

class RelayTask {
 public:
  struct Identity {
    std::string device_id;
    std::string device_name;
  };

  // Starts the reconnect loop with `token`; `log` receives every relay log
  // line (relay_log in the program).
  static std::shared_ptr<RelayTask> start(host::Runtime& runtime, std::string token, Identity identity,
                                          RelayOptions options, DispatchServices services,
                                          std::function<void(std::string_view)> log);

  virtual ~RelayTask() = default;

  // Drops the connection at whatever point it is (no closing handshake) and
  // ends the loop; waits up to `wait` for the strand to have let go of the
  // connection. A command already running goes on; its value is dropped.
  // Idempotent.
  virtual void stop(std::chrono::milliseconds wait = std::chrono::seconds(5)) = 0;
};

}  // namespace wexo::cloud::mobile_relay
