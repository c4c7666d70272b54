// The limits on one-time codes, which stand between an attacker and an
// account: how many are issued, and how many wrong guesses are heard.
//   - issued per address: kMaxCodesPerAddress an hour, over both purposes;
//   - issued per client: kMaxCodesPerClient an hour, over every address;
//   - wrong guesses per address: kMaxCodeGuessesPerAddress an hour, one
//     budget over every code issued to it and both purposes, so that a
//     fresh code does not bring fresh guesses;
//   - wrong guesses per client: kMaxCodeGuessesPerClient an hour.
// Each guess at an eight-digit code hits with a chance of 1 in 10^8, so one
// address then takes on average 10^8 / kMaxCodeGuessesPerAddress hours
// (over 1,000 years) to guess. Unknown addresses are counted alike. In
// memory; thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "server/window_counter.h"

namespace wexo::server {

inline constexpr std::size_t kMaxCodesPerAddress = 3;
inline constexpr std::size_t kMaxCodesPerClient = 20;
inline constexpr std::size_t kMaxCodeGuessesPerAddress = 10;
inline constexpr std::size_t kMaxCodeGuessesPerClient = 20;
inline constexpr std::chrono::seconds kCodeLimitWindow = std::chrono::hours(1);

class CodeLimit {
 public:
  using Clock = WindowCounter::Clock;

  // Counts a code to be issued to `email` at the request of `client`; false,
  // counting nothing, when either is over its limit.
  bool take_issue(std::string_view email, std::string_view client, Clock::time_point now);
  // True when guesses at `email`'s codes from `client` are refused at `now`.
  bool guesses_blocked(std::string_view email, std::string_view client, Clock::time_point now);
  void record_wrong_guess(std::string_view email, std::string_view client, Clock::time_point now);

 private:
  WindowCounter issued_by_address_{{kMaxCodesPerAddress, kCodeLimitWindow}};
  WindowCounter issued_by_client_{{kMaxCodesPerClient, kCodeLimitWindow}};
  WindowCounter guesses_by_address_{{kMaxCodeGuessesPerAddress, kCodeLimitWindow}};
  WindowCounter guesses_by_client_{{kMaxCodeGuessesPerClient, kCodeLimitWindow}};
};

}  // namespace wexo::server
