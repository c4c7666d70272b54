#include "common/bounded_concurrency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wexo {
namespace {

// Counts the jobs running at once; each job waits until `wanted` run together
// (or a second has passed), so a runner that starts fewer at once shows up as
// a smaller peak, and one that starts more as a larger one.
struct InFlight {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t running = 0;
  std::size_t peak = 0;

  void run(std::size_t wanted) {
    std::unique_lock lock(mutex);
    ++running;
    peak = std::max(peak, running);
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(1), [&] { return running >= wanted; });
    --running;
    changed.notify_all();
  }
};

TEST(RunBounded, RunsEveryJobOnceAtMostLimitAtATime) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t limit;
    std::size_t peak;
  };
  const Case cases[] = {
      {"more jobs than the limit", 10, 4, 4},
      {"fewer jobs than the limit", 3, 4, 3},
      {"one at a time", 5, 1, 1},
      {"a limit of 0 counts as 1", 3, 0, 1},
  };
  for (const Case& c : cases) {
    InFlight in_flight;
    std::vector<int> runs(c.count, 0);
    run_bounded(c.count, c.limit, [&](std::size_t i) {
      in_flight.run(c.peak);
      ++runs[i];  // each slot is written by its own job only
    });
    EXPECT_EQ(runs, std::vector<int>(c.count, 1)) << c.name;
    EXPECT_EQ(in_flight.peak, c.peak) << c.name;
    EXPECT_EQ(in_flight.running, 0u) << c.name;
  }
}

TEST(RunBounded, SlotsKeepTheSequentialOrderWhateverOrderTheJobsEndIn) {
  std::vector<std::size_t> slots(8, 0);
  run_bounded(slots.size(), 4, [&](std::size_t i) {
    // The first jobs end last.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * (8 - i)));
    slots[i] = i * i;
  });
  EXPECT_EQ(slots, (std::vector<std::size_t>{0, 1, 4, 9, 16, 25, 36, 49}));
}

TEST(RunBounded, NoJobsRunsNothing) {
  bool ran = false;
  run_bounded(0, 4, [&](std::size_t) { ran = true; });
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace wexo
