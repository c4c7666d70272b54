// Sets TZ for a test's duration and restores it afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace wexo::testing {

class ZoneGuard {
 public:
  ZoneGuard() {
    if (const char* saved = std::getenv("TZ")) saved_ = saved;
  }
  // Delegates first, so TZ is saved before set() replaces it.
  explicit ZoneGuard(const char* tz) : ZoneGuard() { set(tz); }
  ~ZoneGuard() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

  void set(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  // Holds no value when TZ was unset, which is not the same as empty: the destructor then removes
  // the variable.
  std::optional<std::string> saved_;
};

}  // namespace wexo::testing
