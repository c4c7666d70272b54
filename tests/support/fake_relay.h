// A scripted relay server on 127.0.0.1 for the desktop's relay client: it
// accepts WebSocket connections at any path (or refuses each handshake with
// 401 while told to), records every handshake, text frame and ping control
// frame with its time, and lets the test send frames or end a connection.
// Everything runs on one thread of its own. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"

namespace wexo::testing {

class FakeRelay {
 public:
  using Clock = std::chrono::steady_clock;

  struct Handshake {
    Clock::time_point at;
    std::string target;
    std::string protocols;  // the Sec-WebSocket-Protocol offered
    std::string client;     // X-Client
    bool refused = false;
  };

  struct Seen {
    std::vector<std::string> frames;       // text frames, in order
    std::vector<Clock::time_point> pings;  // ping control frames
    bool ended = false;
  };

  FakeRelay();
  ~FakeRelay();
  FakeRelay(const FakeRelay&) = delete;
  FakeRelay& operator=(const FakeRelay&) = delete;

  unsigned short port() const { return port_; }
  // "http://127.0.0.1:PORT", the cloud API address that leads the relay here.
  std::string origin() const;

  // While set, every handshake is answered 401.
  void refuse_handshakes(bool refuse);
  // While set, accepted handshakes name no subprotocol.
  void name_no_protocol(bool none);

  std::vector<Handshake> handshakes() const;
  // Waits until `count` handshakes (refused ones included) have come.
  bool wait_handshakes(std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(10)) const;

  // What connection `index` (0: the first accepted) has seen so far.
  Seen seen(std::size_t index) const;
  std::size_t connections() const;
  // Waits until connection `index` has `count` text frames (or pings).
  bool wait_frames(std::size_t index, std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(10)) const;
  bool wait_pings(std::size_t index, std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(10)) const;
  bool wait_ended(std::size_t index, std::chrono::milliseconds wait = std::chrono::seconds(10)) const;
  // The text frame `frame` of connection `index`, parsed, waiting for it.
  std::optional<json> frame(std::size_t index, std::size_t frame, std::chrono::milliseconds wait = std::chrono::seconds(10)) const;

  // Sends a text frame on connection `index`.
  void send(std::size_t index, const std::string& text);
  // Sends a close frame, or drops the socket, on connection `index`.
  void close(std::size_t index);
  void drop(std::size_t index);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  unsigned short port_ = 0;
};

}  // namespace wexo::testing
