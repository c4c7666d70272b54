// A machine-wide hold on a fixed range of loopback ports, for the tests that
// depend on such a range: the program's own callback ranges cannot be moved,
// and tests in another process (another test run on the same machine) bind
// in the same ranges.
//
// A range of N ports has N slots, each a file in /tmp locked with flock(2):
// a holder of one slot may bind one port of the range, so that the holders
// together never need more ports than there are, and a holder of every slot
// has the range to itself. /tmp is the one folder that every process of the
// machine shares whatever its TMPDIR (the ports are shared by every user
// too); the browser tests take the same files (port-range-lock.mjs). A
// holder that dies releases its slots with its descriptors.
#pragma once

#include <cstdint>
#include <vector>

namespace wexo::testing {

enum class PortRangeUse {
  kOnePort,    // binds one port of the range, any: one slot
  kWholeRange  // fills the range, or counts on no one else binding in it: every slot
};

class PortRangeLock {
 public:
  // Blocks until the slots that `use` needs of the range `first`..`last` are
  // held; says on standard error when it has to wait for other holders.
  // Fails the current test (and holds nothing) when a slot's file cannot be
  // opened or locked. Slots are taken in order, so that two holders of the
  // whole range never wait on each other's.
  PortRangeLock(std::uint16_t first, std::uint16_t last, PortRangeUse use);
  ~PortRangeLock();
  PortRangeLock(const PortRangeLock&) = delete;
  PortRangeLock& operator=(const PortRangeLock&) = delete;

 private:
  std::vector<int> held_;  // the locked slots' descriptors
};

}  // namespace wexo::testing
