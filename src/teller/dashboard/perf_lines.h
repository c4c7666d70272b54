// The dashboard's timing lines: written straight to standard error, one line
// each, always (they are not log events and carry no account data beyond ids
// and names).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace wexo::teller::dashboard {

using Clock = std::chrono::steady_clock;

// Writes `line` and a line feed to standard error in one call.
void write_line(std::string_view line);

// The time since `since`, as the bank client renders durations.
std::string elapsed_since(Clock::time_point since);

}  // namespace wexo::teller::dashboard
