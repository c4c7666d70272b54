/*
 * Prints timing lines with a precision-bounded format, so a view needs no terminating null, and
 * renders elapsed steady-clock time.
 */
#include "teller/dashboard/perf_lines.h"

#include <cstdio>

#include "teller/client.h"

namespace wexo::teller::dashboard {

void write_line(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::string elapsed_since(Clock::time_point since) { return client::format_duration(Clock::now() - since); }

}  // namespace wexo::teller::dashboard
