// The end of the runtime: what the program waits for before it exits.
#include "host/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace wexo::host {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, JoinWithinTellsWhetherEveryTaskHasEnded) {
  Runtime runtime;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> running;
  // The task takes its own copy of the shared future, but refers to running, which outlives it
  // here.
  runtime.spawn([released, &running] {
    running.set_value();
    released.wait();
  });
  // Stopping before the task has begun would leave nothing for join_within to wait for.
  running.get_future().wait();

  runtime.stop();
  runtime.wait_until_started();
  EXPECT_FALSE(runtime.join_within(100ms)) << "a task still runs";
  release.set_value();
  // A join that timed out can be repeated, and succeeds once the task has returned.
  EXPECT_TRUE(runtime.join_within(10s));
}

TEST(Runtime, StoppedAtOnceItEndsWithoutStartingItsPools) {
  Runtime runtime;
  // No wait comes before this stop, so wait_until_started must also return for a runtime that was
  // stopped before it got going.
  runtime.stop();
  runtime.wait_until_started();
  EXPECT_TRUE(runtime.join_within(10s));
}

}  // namespace
}  // namespace wexo::host
