// Running work on a thread with a stack of a chosen size.
#pragma once

#include <cstddef>
#include <functional>

#include "common/result.h"

namespace wexo::host {

// Runs `work` on a new thread whose stack is `stack_bytes` long and waits for
// it. Fails with the system's message when the thread cannot be started.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace wexo::host
