// The limit on failed sign-ins per account: after kMaxLoginFailures failures
// within kLoginFailureWindow, further attempts for that e-mail address are
// refused until the oldest failure leaves the window; a success clears the
// count. Unknown addresses are counted alike, so the limit tells nothing
// about which accounts exist.
//
// The counts live in memory: a restart clears them. Thread-safe (one mutex).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wexo::server {

inline constexpr std::size_t kMaxLoginFailures = 5;
inline constexpr std::chrono::seconds kLoginFailureWindow = std::chrono::minutes(15);

class LoginLimit {
 public:
  using Clock = std::chrono::steady_clock;

  // True when `email` has used up its failures at `now`.
  bool blocked(std::string_view email, Clock::time_point now);
  void record_failure(std::string_view email, Clock::time_point now);
  void clear(std::string_view email);

 private:
  // Drops the failures of `failures` that lie outside the window at `now`.
  static void forget_old(std::deque<Clock::time_point>& failures, Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> failures_;  // guarded by mutex_
};

}  // namespace wexo::server
