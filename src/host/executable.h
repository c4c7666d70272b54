// Where this program's executable file is.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace wexo::host {

// The path of the running program's executable file, read from
// /proc/self/exe at the first call and kept for the rest of the process.
// Kept because an installed update is renamed over that file: from then on
// /proc/self/exe names the replaced image (" (deleted)"), while this path
// names the file that now holds the new program, which a restart must run.
// The builder calls it at start, before anything can be installed. Fails
// with the system's message when the link cannot be read. Thread-safe.
Result<std::filesystem::path> executable_path();

}  // namespace wexo::host
