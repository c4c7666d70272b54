// The store's version: the engine's own account of change, for readers that
// keep what they read until the store changes.
//
// The version moves with every commit to the store's file without any writer
// taking part: the store's own connection's, another process's, a change of
// the schema. A commit that changes nothing a reader shows still moves it.
//
// A reader that keeps a result reads the version before its rows: the rows
// then show at least every write that the version counts, and a write
// between the two reads moves the version past the kept one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "common/result.h"

namespace wexo::teller::cache {

// The number only grows while the process lives, so an equal version means
// no commit in between.
struct StoreVersion {
  std::int64_t data_version = 0;
  bool operator==(const StoreVersion&) const = default;
};

// The version now. Thread-safe, and never waits for the store's lock: it is
// read on a connection of its own. Fails with the engine's message when the
// store cannot be opened or the version cannot be read.
Result<StoreVersion> read_store_version();

// Every KeptWhileUnchanged of the process, listed so that a write can let go
// of the values it made stale (drop_stale_kept_values) instead of leaving
// them resident until their next call: at a hundred thousand rows the kept
// list and text alone are about twice the store's file.
class KeptValue {
 public:
  KeptValue(const KeptValue&) = delete;
  KeptValue& operator=(const KeptValue&) = delete;

 protected:
  KeptValue();           // lists this value
  virtual ~KeptValue();  // and takes it off the list

  // While a thread makes a value, the drops of that thread skip every value
  // (the one being made holds its lock), so that a make that writes is safe.
  struct Making {
    Making();
    ~Making();
  };

 private:
  friend void drop_stale_kept_values();
  // Lets go of the value unless it was made at `now`; does nothing while
  // another thread holds the value's lock (a caller making it anew).
  virtual void drop_unless_at(const std::optional<StoreVersion>& now) = 0;
};

// Lets go of every kept value that was made at another version than the
// store's now (every one when the version cannot be read); a caller that
// holds a value keeps its own. Called by the store's connection after a hold
// of its lock in which it committed, once the lock is released; values of
// other processes' writes are let go at their next call as before. Never
// waits for a value being made; does nothing on a thread that is making one.
// Thread-safe.
void drop_stale_kept_values();

// A value kept while the store's version stands: one made from the store
// (the kept transaction list, the cached dashboard's text) and shared by
// every caller until the store changes. Thread-safe; a caller waits while
// another makes the value, instead of reading the store beside it.
template <class T>
class KeptWhileUnchanged : public KeptValue {
 public:
  using Shared = std::shared_ptr<const T>;

  KeptWhileUnchanged() = default;
  ~KeptWhileUnchanged() override = default;

  // The kept value when `version` (read before `make` reads the store) is
  // the one it was made at; else `make()`'s, kept at `version`. Nothing is
  // kept at an unknown version: the next call makes the value again. Fails
  // as `make` does. Never null on success.
  template <class Make>
  Result<Shared> get(const std::optional<StoreVersion>& version, Make make) {
    std::lock_guard lock(mutex_);
    if (version && version_ == version) return value_;
    // The stale value goes before the new one is made, so that the two are
    // not held at once (a caller that still holds it keeps its own).
    value_.reset();
    version_.reset();
    const Making making;
    auto made = make();
    if (!made) return std::move(made).take_error();
    value_ = std::make_shared<const T>(std::move(*made));
    version_ = version;
    return value_;
  }

  // The kept value when it was made at `version`, else null; never makes
  // one. For a caller that has a cheaper way than `make` when nothing is kept.
  Shared kept_at(const std::optional<StoreVersion>& version) {
    std::lock_guard lock(mutex_);
    return version && version_ == version ? value_ : nullptr;
  }

 private:
  void drop_unless_at(const std::optional<StoreVersion>& now) override {
    Shared dropped;  // freed once the lock is released
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || (now && version_ == now)) return;
    dropped = std::move(value_);
    version_.reset();
  }

  std::mutex mutex_;
  std::optional<StoreVersion> version_;  // guarded by mutex_: the version `value_` was made at
  Shared value_;                         // guarded by mutex_
};

}  // namespace wexo::teller::cache
