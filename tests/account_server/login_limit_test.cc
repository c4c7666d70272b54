// The failed sign-in limit over time, with the clock in the test's hands.
#include "server/login_limit.h"

#include <gtest/gtest.h>

namespace wexo::server {
namespace {

using namespace std::chrono_literals;

TEST(LoginLimit, BlocksAfterFiveFailuresWithinTheWindow) {
  LoginLimit limit;
  const auto start = LoginLimit::Clock::time_point() + 1h;
  for (int i = 0; i < 4; ++i) limit.record_failure("a@b.test", start + i * 1min);
  EXPECT_FALSE(limit.blocked("a@b.test", start + 5min));
  limit.record_failure("a@b.test", start + 5min);
  EXPECT_TRUE(limit.blocked("a@b.test", start + 5min));
  EXPECT_FALSE(limit.blocked("other@b.test", start + 5min));
  // The oldest failure leaves the window 15 minutes after it happened.
  EXPECT_TRUE(limit.blocked("a@b.test", start + 15min - 1s));
  EXPECT_FALSE(limit.blocked("a@b.test", start + 15min));
}

TEST(LoginLimit, FailuresOutsideTheWindowDoNotCount) {
  LoginLimit limit;
  const auto start = LoginLimit::Clock::time_point() + 1h;
  for (int i = 0; i < 5; ++i) limit.record_failure("a@b.test", start + i * 4min);  // the first is 16 minutes old
  EXPECT_FALSE(limit.blocked("a@b.test", start + 16min));
}

TEST(LoginLimit, ClearForgetsTheFailures) {
  LoginLimit limit;
  const auto now = LoginLimit::Clock::time_point() + 1h;
  for (int i = 0; i < 5; ++i) limit.record_failure("a@b.test", now);
  limit.clear("a@b.test");
  EXPECT_FALSE(limit.blocked("a@b.test", now));
}

}  // namespace
}  // namespace wexo::server
