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
// it never logs frame contents or tokens.
//
// The relay stays within bounds: a connection whose frames waiting to be
// sent pass kMaxQueuedRelayBytes (a peer that does not read) is dropped; an
// account keeps at most kMaxPhonesPerAccount phones, a new one dropping the
// oldest. A phone's request (a frame with a text "req_id") is limited per
// connection and per account, whatever "client_id" it names: beyond
// kMaxRequestsPerPhone or kMaxRequestsPerAccount a minute it is answered
// {"data": null, "error": "rate_limit_exceeded", "req_id"} without reaching
// the desktop. A request id that the account's phones used already (among
// the last kRememberedRequestIds) is not passed on again, so a replayed
// request is answered once; an id longer than kMaxRequestIdBytes is not
// passed on at all. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "server/auth.h"
#include "server/listener.h"
#include "server/window_counter.h"

namespace wexo::server {

inline constexpr std::string_view kDesktopRelayPath = "/desktop/relay";
inline constexpr std::string_view kPhoneRelayPath = "/phone/relay";
inline constexpr std::size_t kMaxRelayFrame = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxQueuedRelayBytes = 2 * kMaxRelayFrame;
inline constexpr std::size_t kMaxPhonesPerAccount = 4;
inline constexpr std::size_t kMaxRequestsPerPhone = 30;
inline constexpr std::size_t kMaxRequestsPerAccount = 60;
inline constexpr std::chrono::seconds kRelayRateWindow = std::chrono::minutes(1);
inline constexpr std::size_t kRememberedRequestIds = 1024;
inline constexpr std::size_t kMaxRequestIdBytes = 128;

// One side of a relay connection, as the hub sees it.
class RelayPeer {
 public:
  virtual ~RelayPeer() = default;
  // Queues `text` as one text frame; callable from any thread.
  virtual void send(std::string text) = 0;
  // Closes the connection without a closing handshake; from any thread.
  virtual void drop() = 0;
  // A name of the connection, unique in the process.
  virtual const std::string& connection_id() const = 0;
};

// What became of a phone's frame.
enum class PhoneFrame { Sent, DesktopOffline, RateLimited, NotPassedOn };

// Who is connected, per account.
class RelayBoard {
 public:
  // The desktop of `account_id` is now `desktop`; an earlier one is dropped.
  void join_desktop(const std::string& account_id, const std::shared_ptr<RelayPeer>& desktop);
  // Adds a phone, dropping the account's oldest when it has
  // kMaxPhonesPerAccount already; gives the hello of the account's desktop,
  // if one is kept.
  std::optional<std::string> join_phone(const std::string& account_id, const std::shared_ptr<RelayPeer>& phone);
  void leave(const std::string& account_id, const RelayPeer* peer);

  // The desktop's frame: kept as the hello when it is the connection's
  // first, and sent to every phone of the account.
  void from_desktop(const std::string& account_id, const RelayPeer* desktop, std::string text, bool first);
  // A phone's frame, a request when `req_id` is given: sent to the
  // account's desktop unless a limit above holds it back.
  PhoneFrame from_phone(const std::string& account_id, const RelayPeer& phone, std::string text,
                        const std::optional<std::string>& req_id);

 private:
  struct Account {
    std::weak_ptr<RelayPeer> desktop;
    std::optional<std::string> hello;
    std::vector<std::weak_ptr<RelayPeer>> phones;  // oldest first
    std::deque<std::string> request_ids;           // oldest first
    std::unordered_set<std::string> seen_ids;      // those of request_ids
  };
  // False when the account's phones used `req_id` before; remembers it
  // otherwise. Caller holds mutex_.
  static bool first_use(Account& account, const std::string& req_id);

  std::mutex mutex_;
  std::map<std::string, Account, std::less<>> accounts_;  // guarded by mutex_
  WindowCounter requests_by_phone_{{kMaxRequestsPerPhone, kRelayRateWindow}};
  WindowCounter requests_by_account_{{kMaxRequestsPerAccount, kRelayRateWindow}};
};

// The upgrade handler of the two endpoints, for the listener.
std::shared_ptr<UpgradeHandler> relay_endpoints(AuthContext& auth);

}  // namespace wexo::server
