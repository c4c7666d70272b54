// The data directory: the one folder in which Wexo keeps every file.
#pragma once

#include <filesystem>

namespace wexo::config {

// ".wexo" inside USERPROFILE, else HOME, else the working directory (a
// variable counts only when set and valid UTF-8; an empty value gives the
// relative ".wexo"). Resolved once, on first use, when the folder is also
// created (a failure to create it is left to the first file operation).
// Thread-safe; the environment is not consulted again.
const std::filesystem::path& data_dir();

// The rule itself, without caching or creating anything.
std::filesystem::path resolve_data_dir_path();

}  // namespace wexo::config
