// The failed sign-in limits over time, with the clock in the test's hands.
#include "server/login_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "server/code_limit.h"

namespace wexo::server {
namespace {

using namespace std::chrono_literals;

// The limiters are handed made-up times, so windows of minutes and hours pass without waiting.
// Each test owns its limiter and first records failures, then asks whether the next attempt is
// blocked; take_issue instead asks and counts in one call. The starting time lies an hour after
// the clock's epoch, so it differs from a default-constructed time point.
const auto kStart = LoginLimit::Clock::time_point() + 1h;

TEST(LoginLimit, BlocksAnAddressAndClientAfterFiveFailuresWithinTheWindow) {
  LoginLimit limit;
  for (int i = 0; i < 4; ++i) limit.record_failure("a@b.test", "10.0.0.1", kStart + i * 1min);
  EXPECT_FALSE(limit.blocked("a@b.test", "10.0.0.1", kStart + 5min));
  // The fifth failure blocks from its own moment on. It falls at minute 5, so a window measured
  // from the latest failure would still block at minute 15, where the last check expects freedom.
  limit.record_failure("a@b.test", "10.0.0.1", kStart + 5min);
  EXPECT_TRUE(limit.blocked("a@b.test", "10.0.0.1", kStart + 5min));
  EXPECT_FALSE(limit.blocked("other@b.test", "10.0.0.1", kStart + 5min));
  // The owner, on a client of their own, is not locked out by another's guesses.
  EXPECT_FALSE(limit.blocked("a@b.test", "10.0.0.2", kStart + 5min));
  // The window opened with the first failure and lasts 15 minutes.
  EXPECT_TRUE(limit.blocked("a@b.test", "10.0.0.1", kStart + 15min - 1s));
  EXPECT_FALSE(limit.blocked("a@b.test", "10.0.0.1", kStart + 15min));
}

TEST(LoginLimit, OneClientTryingManyAddressesIsBlocked) {
  LoginLimit limit;
  // A new address each round keeps every address and client pair at one failure, so only the count
  // per client can block.
  for (std::size_t i = 0; i < kMaxClientLoginFailures; ++i) {
    const std::string email = "user" + std::to_string(i) + "@b.test";
    EXPECT_FALSE(limit.blocked(email, "10.0.0.1", kStart)) << i;
    limit.record_failure(email, "10.0.0.1", kStart);
  }
  EXPECT_TRUE(limit.blocked("fresh@b.test", "10.0.0.1", kStart + 59min));
  EXPECT_FALSE(limit.blocked("fresh@b.test", "10.0.0.2", kStart + 59min));
  EXPECT_FALSE(limit.blocked("fresh@b.test", "10.0.0.1", kStart + 1h));
}

TEST(LoginLimit, ManyClientsTogetherReachTheAddressCeiling) {
  LoginLimit limit;
  std::size_t guesses = 0;
  // One client guesses until blocked, then the next takes over; a fresh client that is blocked at
  // once shows that the address itself is full. The bound of 1000 ends the outer loop if that
  // never happens.
  for (int client = 0; guesses < 1000; ++client) {
    const std::string peer = "10.0.1." + std::to_string(client);
    if (limit.blocked("a@b.test", peer, kStart)) break;
    while (!limit.blocked("a@b.test", peer, kStart)) {
      limit.record_failure("a@b.test", peer, kStart);
      ++guesses;
    }
  }
  EXPECT_EQ(guesses, kMaxAddressLoginFailures);
  EXPECT_TRUE(limit.blocked("a@b.test", "10.0.2.1", kStart));
}

TEST(LoginLimit, ClearForgetsTheFailuresOfThatClient) {
  LoginLimit limit;
  for (int i = 0; i < 5; ++i) limit.record_failure("a@b.test", "10.0.0.1", kStart);
  limit.clear("a@b.test", "10.0.0.1");
  EXPECT_FALSE(limit.blocked("a@b.test", "10.0.0.1", kStart));
}

TEST(CodeLimit, CodesAndGuessesAreCountedPerAddressAndClient) {
  CodeLimit limit;
  for (std::size_t i = 0; i < kMaxCodesPerAddress; ++i) EXPECT_TRUE(limit.take_issue("a@b.test", "10.0.0.1", kStart)) << i;
  EXPECT_FALSE(limit.take_issue("a@b.test", "10.0.0.2", kStart));  // another client does not help
  // The window is already over at exactly its full length, not one tick later.
  EXPECT_TRUE(limit.take_issue("a@b.test", "10.0.0.1", kStart + kCodeLimitWindow));

  std::size_t issued = 0;
  // Each request names another address, so the address limit stays out of reach and the first
  // refusal comes from the client's own count.
  for (int i = 0; i < 100 && limit.take_issue("user" + std::to_string(i) + "@b.test", "10.0.0.3", kStart); ++i) {
    ++issued;
  }
  EXPECT_EQ(issued, kMaxCodesPerClient);

  std::size_t guesses = 0;
  // Here the client changes and the address stays, so the guesses add up on the address alone.
  for (int client = 0; client < 100 && !limit.guesses_blocked("a@b.test", std::to_string(client), kStart); ++client) {
    limit.record_wrong_guess("a@b.test", std::to_string(client), kStart);
    ++guesses;
  }
  EXPECT_EQ(guesses, kMaxCodeGuessesPerAddress);
  EXPECT_FALSE(limit.guesses_blocked("a@b.test", "x", kStart + kCodeLimitWindow));
}

}  // namespace
}  // namespace wexo::server
