// The limits on failed sign-ins. A failure counts three ways, and a sign-in
// is refused while any of them is used up:
//   - per address and client: kMaxLoginFailures within kLoginFailureWindow;
//   - per client, over every address: kMaxClientLoginFailures an hour, so
//     that one client cannot try a password on many accounts;
//   - per address, over every client: kMaxAddressLoginFailures an hour, a
//     ceiling on the guesses that many clients together make.
// A lock that others cause from their own clients therefore leaves the
// owner's client free until the address's ceiling is reached. A client is
// the peer's IP address; on one machine every client is 127.0.0.1, so
// there the first two limits are one. Unknown addresses are counted alike,
// so the limits tell nothing about which accounts exist.
//
// The counts live in memory: a restart clears them. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "server/window_counter.h"

namespace wexo::server {

inline constexpr std::size_t kMaxLoginFailures = 5;
inline constexpr std::chrono::seconds kLoginFailureWindow = std::chrono::minutes(15);
inline constexpr std::size_t kMaxClientLoginFailures = 20;
inline constexpr std::size_t kMaxAddressLoginFailures = 100;

class LoginLimit {
 public:
  using Clock = WindowCounter::Clock;

  // True when a sign-in for `email` from `client` is refused at `now`.
  bool blocked(std::string_view email, std::string_view client, Clock::time_point now);
  void record_failure(std::string_view email, std::string_view client, Clock::time_point now);
  // A sign-in that succeeded: forgets the address's failures from `client`.
  void clear(std::string_view email, std::string_view client);

 private:
  WindowCounter by_pair_{{kMaxLoginFailures, kLoginFailureWindow}};
  WindowCounter by_client_{{kMaxClientLoginFailures, std::chrono::hours(1)}};
  WindowCounter by_address_{{kMaxAddressLoginFailures, std::chrono::hours(1)}};
};

}  // namespace wexo::server
