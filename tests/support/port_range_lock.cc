#include "support/port_range_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace wexo::testing {
namespace {

std::string port_slot_path(std::uint16_t first, std::uint16_t last, unsigned slot) {
  return "/tmp/wexo-test-ports-" + std::to_string(first) + "-" + std::to_string(last) + "-" + std::to_string(slot) +
         ".lock";
}

// Read access is all that flock needs. The file is opened before it is
// created, since a sticky /tmp refuses O_CREAT on another user's file.
int open_port_slot(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  return fd;
}

// 0, or the errno of the failed flock(2).
int lock_port_slot(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

PortRangeLock::PortRangeLock(std::uint16_t first, std::uint16_t last, PortRangeUse use) {
  if (first > last) {
    ADD_FAILURE() << "no ports in " << first << "-" << last;
    return;
  }
  std::vector<int> slots;
  for (unsigned slot = 0; first + slot <= last; ++slot) {
    const std::string path = port_slot_path(first, last, slot);
    const int fd = open_port_slot(path);
    if (fd < 0) {
      ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
      for (int opened : slots) close(opened);
      return;
    }
    slots.push_back(fd);
  }
  bool told = false;
  const auto say_waiting = [&] {
    if (!told) std::cerr << "waiting for other processes' tests on ports " << first << "-" << last << "\n";
    told = true;
  };
  int failure = 0;
  if (use == PortRangeUse::kOnePort) {
    // Any free slot will do: they are looked over again until one is.
    while (held_.empty() && failure == 0) {
      for (int fd : slots) {
        failure = lock_port_slot(fd, LOCK_EX | LOCK_NB);
        if (failure == 0) held_.push_back(fd);
        if (failure != EWOULDBLOCK) break;
      }
      if (failure == EWOULDBLOCK) {
        say_waiting();
        failure = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
  } else {
    for (int fd : slots) {
      if (lock_port_slot(fd, LOCK_EX | LOCK_NB) != 0) {
        say_waiting();
        failure = lock_port_slot(fd, LOCK_EX);
        if (failure != 0) break;
      }
      held_.push_back(fd);
    }
  }
  for (int fd : slots) {
    if (failure != 0 || std::find(held_.begin(), held_.end(), fd) == held_.end()) close(fd);
  }
  if (failure != 0) {
    ADD_FAILURE() << "cannot lock the slots of ports " << first << "-" << last << ": " << std::strerror(failure);
    held_.clear();
  }
}

PortRangeLock::~PortRangeLock() {
  for (int fd : held_) close(fd);  // closing a slot's only descriptor releases it
}

}  // namespace wexo::testing
