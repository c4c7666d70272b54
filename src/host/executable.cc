/*
 * Resolves the link inside a static initialiser, so the first outcome, failure included, is what
 * later calls get as a copy.
 */
#include "host/executable.h"

#include <system_error>

namespace wexo::host {

Result<std::filesystem::path> executable_path() {
  static const Result<std::filesystem::path> resolved = []() -> Result<std::filesystem::path> {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail("cannot read /proc/self/exe: " + error.message());
    return path;
  }();
  return resolved;
}

}  // namespace wexo::host
