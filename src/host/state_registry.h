// Application-managed state: values that commands receive by type.
//
// Each type is registered at most once; a second registration of the same
// type is refused, so every holder reaches the same value. Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace wexo::host {

class StateRegistry {
 public:
  // Registers `value` under its type. Returns false, and keeps the first
  // value, when a value of that type is already registered.
  template <class T>
  bool manage(T value) {
    std::lock_guard lock(mutex_);
    return states_.try_emplace(std::type_index(typeid(T)), std::make_shared<T>(std::move(value))).second;
  }

  // The registered value of type T, or nullptr when none is registered.
  // The pointer stays valid for the registry's lifetime.
  template <class T>
  T* try_get() const {
    return static_cast<T*>(find(typeid(T)));
  }

  // True when a value of the type `type` is registered.
  bool has(const std::type_info& type) const { return find(type) != nullptr; }

 private:
  void* find(const std::type_info& type) const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(type));
    return it == states_.end() ? nullptr : it->second.get();
  }

  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;  // guarded by mutex_
};

}  // namespace wexo::host
