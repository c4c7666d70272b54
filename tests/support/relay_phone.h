// A stand-in for the phone app's side of the relay: a WebSocket client of
// the account server's "/phone/relay" (or any relay endpoint) that offers
// "relay-v1" and "bearer-" + token, and collects the text frames it gets on
// a thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/json.h"
#include "common/result.h"

namespace wexo::testing {

class RelayPhone {
 public:
  // Connects to 127.0.0.1:`port` at `path`. Fails with the handshake's
  // error (a refused token gives "declined" with the status).
  static Result<std::unique_ptr<RelayPhone>> connect(unsigned short port, const std::string& token,
                                                     const std::string& path = "/phone/relay");
  ~RelayPhone();
  RelayPhone(const RelayPhone&) = delete;
  RelayPhone& operator=(const RelayPhone&) = delete;

  // The subprotocol that the server named.
  const std::string& protocol() const;

  void send(const json& frame);
  void send_text(std::string text);

  // The next text frame, parsed (null when it is not JSON), or nothing when
  // none comes within `wait` or the connection has ended.
  std::optional<json> receive(std::chrono::milliseconds wait = std::chrono::seconds(10));

  // The next frame whose "req_id" is `req_id`, skipping others.
  std::optional<json> reply_to(const std::string& req_id, std::chrono::milliseconds wait = std::chrono::seconds(10));

  // Sends {"req_id", "cmd", "params", "client_id"} and waits for its reply.
  std::optional<json> request(const std::string& req_id, const std::string& cmd, const json& params = json::object(),
                              const std::string& client_id = "phone",
                              std::chrono::milliseconds wait = std::chrono::seconds(20));

  bool ended() const;

  struct Impl;

 private:
  explicit RelayPhone(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// True once a request of `phone` is answered "desktop_offline" (the server
// may take a moment to notice a desktop that has gone), within about 10 s.
bool hears_desktop_offline(RelayPhone& phone);

}  // namespace wexo::testing
