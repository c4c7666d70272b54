// Locked memory as the tests see it: how much this process holds locked, and
// a way to make locking fail for the rest of a (child) process.
#pragma once

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace wexo::testing {

// The bytes of memory that this process holds locked (VmLck), or -1.
inline long locked_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmLck:")) return std::stol(line.substr(6)) * 1024;
  }
  return -1;
}

// Makes every later mlock of this process fail: drops CAP_IPC_LOCK from the
// effective set (a root process ignores the limit otherwise) and sets the
// soft RLIMIT_MEMLOCK to 0. For a child process only: it cannot be undone.
inline bool forbid_locking_memory() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2]{};
  if (::syscall(SYS_capget, &header, caps) != 0) return false;
  caps[CAP_IPC_LOCK / 32].effective &= ~(1u << (CAP_IPC_LOCK % 32));
  if (::syscall(SYS_capset, &header, caps) != 0) return false;
  rlimit limit{};
  if (::getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return false;
  limit.rlim_cur = 0;
  return ::setrlimit(RLIMIT_MEMLOCK, &limit) == 0;
}

}  // namespace wexo::testing
