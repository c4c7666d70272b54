// Every thread of an application's worker pool held by a waiting task, for
// tests of what still runs when no worker is free.
#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "host/runtime.h"

namespace wexo::testing {

class BusyWorkers {
 public:
  // Returns once every worker holds a task, or after 10 s (see all_held()).
  explicit BusyWorkers(host::Runtime& runtime) : released_(release_.get_future().share()) {
    const unsigned workers = runtime.worker_threads();
    for (unsigned i = 0; i < workers; ++i) {
      runtime.spawn([holding = holding_, released = released_] {
        ++*holding;
        released.wait();
      });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (*holding_ < workers && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    all_held_ = *holding_ == workers;
  }
  // Lets every held worker go.
  ~BusyWorkers() { release_.set_value(); }
  BusyWorkers(const BusyWorkers&) = delete;
  BusyWorkers& operator=(const BusyWorkers&) = delete;

  bool all_held() const { return all_held_; }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_;
  std::shared_ptr<std::atomic<unsigned>> holding_ = std::make_shared<std::atomic<unsigned>>(0);
  bool all_held_ = false;
};

}  // namespace wexo::testing
