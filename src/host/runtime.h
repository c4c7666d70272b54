// The async runtime: where every command and background task runs.
//
// One io_context drives the loopback HTTP server and the timers; a worker
// pool runs commands and tasks; a separate blocking pool runs file-bound and
// CPU-bound steps so that they never hold up the workers. Tasks are plain
// functions; a task may block (network requests, locks held across waits),
// which is why the worker pool is larger than the number of cores.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/asio.h"

namespace wexo::host {

class Runtime {
 public:
  // Starts the pools and `io_threads` threads that run the io_context.
  // Thread-safe once constructed; the destructor stops and joins everything.
  explicit Runtime(unsigned io_threads = 2);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  net::io_context& io() { return io_; }

  // Runs `task` detached on the worker pool.
  void spawn(std::function<void()> task);

  // Runs `task` detached on the blocking pool.
  void spawn_blocking(std::function<void()> task);

  // Runs `task` detached on the blocking pool once every task given here
  // before it has ended: these tasks never overlap, keep their order, and
  // take at most one thread of the blocking pool.
  void spawn_serial(std::function<void()> task);

  // Runs `work` on the blocking pool and waits for its result, so that a
  // worker never waits on the disk itself. Call it from a worker, never
  // after stop().
  template <class F>
  std::invoke_result_t<F&> run_blocking(F work) {
    std::packaged_task<std::invoke_result_t<F&>()> task(std::move(work));
    auto result = task.get_future();
    spawn_blocking([&task] { task(); });
    return result.get();
  }

  // Runs `task` on the worker pool once `delay` has passed.
  void run_after(std::chrono::steady_clock::duration delay, std::function<void()> task);

  // The number of threads of the worker pool.
  unsigned worker_threads() const { return worker_threads_; }

  // True on a thread of the io_context or of either pool.
  bool in_own_thread() const;

  // Stops the io_context and both pools; queued tasks that have not started
  // are dropped. Idempotent.
  void stop();

  // Waits until the thread that starts the pools' threads has ended, which
  // after stop() is at once: a process must not exit while one of its
  // threads is being created (LeakSanitizer's check at exit then hangs).
  // Call after stop(), from the thread that called it. Idempotent.
  void wait_until_started();

  // Waits for every thread of the runtime to end; call after stop(), never
  // from one of those threads. Idempotent.
  void join();

  // join() for at most `limit`: true when every thread has ended. Otherwise
  // a task still runs (a network wait, a long analysis) and a helper thread
  // goes on waiting for it; the runtime must then outlive the process.
  bool join_within(std::chrono::milliseconds limit);

 private:
  net::io_context io_;
  net::executor_work_guard<net::io_context::executor_type> io_work_;
  const unsigned worker_threads_;
  mutable net::thread_pool workers_;  // mutable: asking for an executor is not const in Asio
  mutable net::thread_pool blocking_;
  net::strand<net::thread_pool::executor_type> serial_;  // on blocking_
  std::vector<std::thread> io_threads_;
  std::thread pool_starter_;
  std::atomic<bool> stopped_ = false;  // set by stop(): the starter starts no further thread
  std::once_flag joiner_started_;
  std::shared_future<void> joined_;  // ready once join_within's thread has joined everything
  std::vector<std::thread> pool_threads_;  // written by pool_starter_ only, read once it has ended
};

}  // namespace wexo::host
