#include "host/runtime.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <system_error>

namespace wexo::host {
namespace {

// Commands may wait on the network for a long time (a language-model reply
// takes up to 90 seconds), so the pool is sized for waiting, not for cores.
unsigned worker_count() { return std::max(16u, 4 * std::thread::hardware_concurrency()); }

constexpr unsigned kBlockingThreads = 4;

}  // namespace

Runtime::Runtime(unsigned io_threads)
    : io_work_(net::make_work_guard(io_)),
      worker_threads_(worker_count()),
      workers_(0),
      blocking_(0),
      serial_(net::make_strand(blocking_.get_executor())) {
  for (unsigned i = 0; i < std::max(1u, io_threads); ++i) {
    io_threads_.emplace_back([this] { io_.run(); });
  }
  // Starting the pools' forty-odd threads takes long enough to hold up the
  // program's first answer, so a thread of their own starts them while the
  // io threads already serve. A task posted before its pool has a thread
  // waits in the pool's queue.
  pool_starter_ = std::thread([this] {
    try {
      for (unsigned i = 0; i < kBlockingThreads && !stopped_; ++i) {
        pool_threads_.emplace_back([this] { blocking_.attach(); });
      }
      for (unsigned i = 0; i < worker_threads_ && !stopped_; ++i) {
        pool_threads_.emplace_back([this] { workers_.attach(); });
      }
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "started only %zu of the pools' threads: %s\n", pool_threads_.size(), e.what());
    }
  });
}

Runtime::~Runtime() {
  stop();
  if (joined_.valid()) {
    joined_.wait();  // join_within's thread is joining
  } else {
    join();
  }
}

void Runtime::wait_until_started() {
  if (pool_starter_.joinable()) pool_starter_.join();
}

void Runtime::join() {
  for (auto& thread : io_threads_) {
    if (thread.joinable()) thread.join();
  }
  wait_until_started();
  for (auto& thread : pool_threads_) {
    if (thread.joinable()) thread.join();  // a pool's thread ends once its pool is stopped
  }
  workers_.join();
  blocking_.join();
}

bool Runtime::join_within(std::chrono::milliseconds limit) {
  // One thread does the joining, however often this is asked.
  std::call_once(joiner_started_, [this] {
    std::packaged_task<void()> joining([this] { join(); });
    joined_ = joining.get_future().share();
    std::thread(std::move(joining)).detach();
  });
  return joined_.wait_for(limit) == std::future_status::ready;
}

void Runtime::spawn(std::function<void()> task) { net::post(workers_, std::move(task)); }

void Runtime::spawn_blocking(std::function<void()> task) { net::post(blocking_, std::move(task)); }

void Runtime::spawn_serial(std::function<void()> task) { net::post(serial_, std::move(task)); }

void Runtime::run_after(std::chrono::steady_clock::duration delay, std::function<void()> task) {
  auto timer = std::make_shared<net::steady_timer>(io_, delay);
  timer->async_wait([this, timer, task = std::move(task)](const boost::system::error_code& ec) mutable {
    if (!ec) spawn(std::move(task));
  });
}

bool Runtime::in_own_thread() const {
  const auto self = std::this_thread::get_id();
  for (const auto& thread : io_threads_) {
    if (thread.get_id() == self) return true;
  }
  return workers_.get_executor().running_in_this_thread() || blocking_.get_executor().running_in_this_thread();
}

void Runtime::stop() {
  stopped_ = true;
  io_work_.reset();
  io_.stop();
  workers_.stop();
  blocking_.stop();
}

}  // namespace wexo::host
