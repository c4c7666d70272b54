// The phone relay: a WebSocket endpoint for the desktop and one for the
// phone app; frames pass between the desktop and the phones of one account.
//
//   GET /desktop/relay   WebSocket upgrade, X-Client: desktop
//   GET /phone/relay     WebSocket upgrade
//
// Both offer the subprotocols "relay-v1" and "bearer-" + the account's access
// token; the server checks the token (a missing or invalid one is answered
// 401 "INVALID_TOKEN" without upgrading) and names "relay-v1" in its answer.
// Every text frame of the desktop goes to every phone of its account; every
// text frame of a phone goes to the account's desktop, or, when no desktop
// is connected, is answered {"data": null, "error": "desktop_offline",
// "req_id"} for a request with a text "req_id". The desktop's first frame
// (its hello) is kept and sent to each phone that joins later. A second
// desktop of an account replaces the first, whose connection is closed. The
// server reads frames up to kMaxRelayFrame bytes and keeps nothing on disk;
// it never logs frame contents or tokens. Thread-safe.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/auth.h"
#include "server/listener.h"

namespace wexo::server {

inline constexpr std::string_view kDesktopRelayPath = "/desktop/relay";
inline constexpr std::string_view kPhoneRelayPath = "/phone/relay";
inline constexpr std::size_t kMaxRelayFrame = 4 * 1024 * 1024;

// One side of a relay connection, as the hub sees it.
class RelayPeer {
 public:
  virtual ~RelayPeer() = default;
  // Queues `text` as one text frame; callable from any thread.
  virtual void send(std::string text) = 0;
  // Closes the connection without a closing handshake; from any thread.
  virtual void drop() = 0;
};

// Who is connected, per account.
class RelayBoard {
 public:
  // The desktop of `account_id` is now `desktop`; an earlier one is dropped.
  void join_desktop(const std::string& account_id, const std::shared_ptr<RelayPeer>& desktop);
  // Adds a phone; gives the hello of the account's desktop, if one is kept.
  std::optional<std::string> join_phone(const std::string& account_id, const std::shared_ptr<RelayPeer>& phone);
  void leave(const std::string& account_id, const RelayPeer* peer);

  // The desktop's frame: kept as the hello when it is the connection's
  // first, and sent to every phone of the account.
  void from_desktop(const std::string& account_id, const RelayPeer* desktop, std::string text, bool first);
  // A phone's frame: sent to the account's desktop; false when none is connected.
  bool from_phone(const std::string& account_id, std::string text);

 private:
  struct Account {
    std::weak_ptr<RelayPeer> desktop;
    std::optional<std::string> hello;
    std::vector<std::weak_ptr<RelayPeer>> phones;
  };
  std::mutex mutex_;
  std::map<std::string, Account, std::less<>> accounts_;  // guarded by mutex_
};

// The upgrade handler of the two endpoints, for the listener.
std::shared_ptr<UpgradeHandler> relay_endpoints(AuthContext& auth);

}  // namespace wexo::server
