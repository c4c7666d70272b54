// What the simulator takes from its surroundings besides its inputs: the
// local date and time it runs at and the merchant profiles. Passing them in
// keeps every forecast a pure function of its arguments (and lets tests fix
// the day).
#pragma once

#include <chrono>
#include <string>

#include "teller/detectors/recurring.h"

namespace wexo::teller::simulator {

struct SimulatorContext {
  std::chrono::year_month_day today;  // the local date
  std::string local_now;              // the local date and time, "%Y-%m-%dT%H:%M:%S"
  analytics::ProfileLookup lookup;    // merchant profile by merchant key
};

// Now in the machine's local time zone, with the process-wide merchant
// store's profiles. Thread-safe.
SimulatorContext live_context();

}  // namespace wexo::teller::simulator
