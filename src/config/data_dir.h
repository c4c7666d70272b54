// The data directory: the one folder in which Wexo keeps every file.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace wexo::config {

// ".wexo" inside USERPROFILE, else HOME, else the working directory (a
// variable counts only when set and valid UTF-8; an empty value gives the
// relative ".wexo"). Resolved once, on first use, when the folder is also
// created (a failure to create it is left to the first file operation).
// Thread-safe; the environment is not consulted again.
const std::filesystem::path& data_dir();

// The rule itself, without caching or creating anything.
std::filesystem::path resolve_data_dir_path();

// Creates the data directory `dir` with any missing parents. The folder gets
// mode 0700 when this call creates it (it holds the user's financial data);
// an existing folder is no error and is left as it is. Fails with the
// operating system's message alone.
Status create_data_dir(const std::filesystem::path& dir);

}  // namespace wexo::config
