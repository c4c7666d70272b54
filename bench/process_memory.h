// The benchmark process's own resident memory, as Linux reports it in
// /proc/self/status, and the reset of its peak.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace wexo::bench {

// A /proc/self/status line's value in kB ("VmHWM:", "VmRSS:"), or -1.
inline long status_kb(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name)) return std::atol(line.c_str() + std::char_traits<char>::length(name));
  }
  return -1;
}

// Resets VmHWM to the present resident size (Linux 4.0 and later); false
// when the system refuses.
inline bool reset_peak() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  return static_cast<bool>(clear_refs.flush());
}

}  // namespace wexo::bench
