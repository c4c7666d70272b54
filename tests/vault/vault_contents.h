// The value that the crash test's writer stores for counter N: large enough
// that a save takes a while, and checkable against N.
#pragma once

#include <optional>
#include <string>

namespace wexo::testing {

inline std::string counter_value(long n) {
  const std::string digits = std::to_string(n);
  std::string value = digits + ":";
  while (value.size() < 64 * 1024) value += digits;
  return value;
}

// N when `value` is exactly counter_value(N), else nullopt.
inline std::optional<long> counter_of(const std::string& value) {
  const auto colon = value.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 18) return std::nullopt;
  if (value.find_first_not_of("0123456789") != colon) return std::nullopt;
  const long n = std::stol(value.substr(0, colon));
  if (value != counter_value(n)) return std::nullopt;
  return n;
}

}  // namespace wexo::testing
