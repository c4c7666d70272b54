// A small pool of threads of its own for slow work (password hashing, the
// mail stand-in), so that the network threads keep answering meanwhile.
//
// The pool holds at most `capacity` jobs at once, running or waiting; more
// are refused at once rather than queued, so that a burst of slow requests
// is answered 503 instead of stalling everything behind it. The network
// threads outnumber the pool's capacity, so requests that wait on the pool
// can never occupy them all. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wexo::server {

class WorkPool {
 public:
  WorkPool(std::size_t threads, std::size_t capacity);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Runs `work` on a pool thread and returns once it has run: true. False,
  // without running it, when the pool already holds `capacity` jobs.
  bool run(const std::function<void()>& work);
  // Queues `work` without waiting for it; false when the pool is full.
  bool post(std::function<void()> work);

  // Runs the jobs already taken, refuses new ones and joins the threads;
  // the destructor does the same. Call it while what the jobs use still
  // exists. Not from a job.
  void stop();

 private:
  void serve();

  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable work_arrived_;
  std::deque<std::function<void()>> waiting_;  // guarded by mutex_
  std::size_t held_ = 0;                       // guarded by mutex_: waiting and running jobs
  bool stopping_ = false;                      // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace wexo::server
