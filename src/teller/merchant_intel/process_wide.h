// A process-wide object that is never destroyed, so that a detached thread
// (the seed merge) may still use it while the process ends.
#pragma once

#include <new>

namespace wexo::teller::merchant_intel {

// The one T of the process, constructed on first use (thread-safe).
template <class T>
T& process_wide() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* const instance = ::new (storage) T();
  return *instance;
}

}  // namespace wexo::teller::merchant_intel
