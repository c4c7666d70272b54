// A one-shot channel: one side delivers a value at most once, the other waits
// for it with a time limit. Thread-safe.
//
// The sending side is a OneShotSender, which may be shared by many handlers:
// the first `send` delivers and later ones do nothing; when the last holder
// drops the sender without a delivery, the channel closes and the waiter
// learns that nothing will come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace wexo::host {

template <class T>
class OneShot {
 public:
  struct Closed {};
  struct TimedOut {};
  using Outcome = std::variant<T, Closed, TimedOut>;

  // Delivers `value` unless something was delivered or the channel closed.
  void send(T value) {
    std::lock_guard lock(mutex_);
    if (closed_ || taken_ || value_) return;
    value_ = std::move(value);
    changed_.notify_all();
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // Waits up to `limit` for the delivery or the close. A delivered value is
  // answered once; a value that arrived before the close still counts.
  Outcome wait_for(std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return value_.has_value() || closed_; })) return TimedOut{};
    if (!value_) return Closed{};
    taken_ = true;
    T value = std::move(*value_);
    value_.reset();
    return value;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> value_;  // guarded by mutex_
  bool closed_ = false;     // guarded by mutex_
  bool taken_ = false;      // guarded by mutex_
};

// The sending side of a OneShot: delivers once, closes the channel when it
// goes away.
template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<OneShot<T>> channel) : channel_(std::move(channel)) {}
  ~OneShotSender() {
    if (channel_) channel_->close();
  }
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;

  // Delivers `value` if no holder of this sender has delivered before.
  void send(T value) {
    std::lock_guard lock(mutex_);
    if (auto channel = std::exchange(channel_, nullptr)) channel->send(std::move(value));
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<OneShot<T>> channel_;  // guarded by mutex_; empty after the first delivery
};

}  // namespace wexo::host
