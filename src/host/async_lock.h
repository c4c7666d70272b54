// A lock around one shared value, held by one task at a time.
//
// Tasks run on worker threads and may hold the lock across waits (a network
// request, a refresh), so this is an exclusive lock of the holding thread,
// released when the guard goes out of scope. Shared through a shared_ptr, so
// every copy of the handle reaches the same value.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace wexo::host {

template <class T>
class AsyncLock {
 public:
  class Guard {
   public:
    explicit Guard(AsyncLock& owner) : lock_(owner.mutex_), value_(&owner.value_) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  explicit AsyncLock(T value) : value_(std::move(value)) {}

  // Waits until no other task holds the lock.
  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  T value_;  // guarded by mutex_
};

template <class T>
using SharedLock = std::shared_ptr<AsyncLock<T>>;

template <class T>
SharedLock<T> make_shared_lock(T value) {
  return std::make_shared<AsyncLock<T>>(std::move(value));
}

}  // namespace wexo::host
