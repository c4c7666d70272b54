/*
 * Runs posted jobs on a fixed set of threads, started in order of arrival. A job counts in held_
 * from `post` until `serve` has run it, and `stop` lets the queue drain before the threads end.
 */
#include "server/work_pool.h"

namespace wexo::server {

WorkPool::WorkPool(std::size_t threads, std::size_t capacity) : capacity_(capacity) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

WorkPool::~WorkPool() { stop(); }

void WorkPool::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_arrived_.notify_all();
  for (auto& thread : threads_) {
    // A second call, such as the destructor's after an explicit stop, finds the threads already
    // joined.
    if (thread.joinable()) thread.join();
  }
}

bool WorkPool::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    // Running jobs count too: with capacity 4, two running and two waiting refuse a fifth.
    if (held_ >= capacity_ || stopping_) return false;
    ++held_;
    waiting_.push_back(std::move(work));
  }
  work_arrived_.notify_one();
  return true;
}

bool WorkPool::run(const std::function<void()>& work) {
  std::mutex done_mutex;
  std::condition_variable done_changed;
  bool done = false;
  // The job may capture these locals by reference because `run` waits until it has finished.
  const bool taken = post([&] {
    work();
    std::lock_guard lock(done_mutex);
    done = true;
    // Notifying under the lock keeps the caller from returning and destroying done_changed during
    // the call.
    done_changed.notify_one();
  });
  if (!taken) return false;
  std::unique_lock lock(done_mutex);
  done_changed.wait(lock, [&] { return done; });
  return true;
}

void WorkPool::serve() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      work_arrived_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping, and nothing is left to run
      work = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // Runs without the lock, so other threads can post and take jobs meanwhile.
    work();
    std::lock_guard lock(mutex_);
    --held_;
  }
}

}  // namespace wexo::server
