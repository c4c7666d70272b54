// Opening an address or file with the desktop's default handler.
#pragma once

#include <chrono>
#include <string_view>

#include "common/result.h"

namespace wexo::host {

// Starts the system opener ("xdg-open", looked up on PATH) with `target` as
// its one argument, in a session of its own, and returns without waiting for
// it, its output discarded. No shell is involved. Fails with the operating system's message when
// the opener cannot be started, and refuses a target that begins with "-",
// which the opener would read as an option.
Status open_detached(std::string_view target);

// Like open_detached, then waits up to `limit` for the opener to end, and
// fails with "xdg-open exited with status N" or "xdg-open was ended by
// signal N" when it ends unsuccessfully within that time. An opener still
// running after `limit` counts as a success (some browsers keep it until
// they close) and is reaped whenever it ends.
Status open_and_wait(std::string_view target, std::chrono::milliseconds limit);

}  // namespace wexo::host
