// The slow-work pool: jobs run on its threads, and a full pool refuses at
// once instead of queueing without end.
#include "server/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace wexo::server {
namespace {

TEST(WorkPool, RunsJobsOnItsOwnThreads) {
  WorkPool pool(2, 4);
  std::thread::id ran_on;
  ASSERT_TRUE(pool.run([&] { ran_on = std::this_thread::get_id(); }));
  EXPECT_NE(ran_on, std::this_thread::get_id());
  std::promise<void> posted;
  ASSERT_TRUE(pool.post([&] { posted.set_value(); }));
  posted.get_future().wait();
}

TEST(WorkPool, AFullPoolRefusesWithoutRunning) {
  WorkPool pool(1, 3);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.post([&, released] {
      released.wait();
      ++ran;
    })) << i;
  }
  bool ran_refused = false;
  EXPECT_FALSE(pool.run([&] { ran_refused = true; }));
  EXPECT_FALSE(pool.post([&] { ran_refused = true; }));
  release.set_value();
  pool.stop();
  EXPECT_EQ(ran.load(), 3);
  EXPECT_FALSE(ran_refused);
  EXPECT_FALSE(pool.post([] {}));  // stopped
}

}  // namespace
}  // namespace wexo::server
