// Opening an address or file with the desktop's default handler.
#pragma once

#include <string_view>

#include "common/result.h"

namespace wexo::host {

// Starts the system opener ("xdg-open", looked up on PATH) with `target` as
// its one argument, in a session of its own, and returns without waiting for
// it. No shell is involved. Fails with the operating system's message when
// the opener cannot be started, and refuses a target that begins with "-",
// which the opener would read as an option.
Status open_detached(std::string_view target);

}  // namespace wexo::host
