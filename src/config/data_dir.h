// The data directory: the one folder in which Wexo keeps every file.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace wexo::config {

// ".wexo" inside USERPROFILE, else HOME, else the working directory (a
// variable counts only when set and valid UTF-8; an empty value gives the
// relative ".wexo"). Resolved once, on first use, when the folder is also
// created; a failure to create it is kept for data_dir_creation() and the
// path stands all the same. Thread-safe; the environment is not consulted
// again.
const std::filesystem::path& data_dir();

// The outcome of creating the folder at data_dir()'s first use (which it
// triggers): ok when the folder is there, else "cannot create the data
// directory DIR: " followed by the folder whose creation failed and the
// system's message ("cannot create /home/u: Permission denied"), or the
// system's message alone when DIR itself is the folder that failed.
// Thread-safe.
const Status& data_dir_creation();

// That description for a creation of `dir` that failed with `message`:
// creation goes from the top down, so the folder that failed is the first
// one of `dir` that does not exist (or `dir` itself when something of that
// name is in the way).
std::string describe_creation_failure(const std::filesystem::path& dir, const std::string& message);

// The rule itself, without caching or creating anything.
std::filesystem::path resolve_data_dir_path();

// Creates the data directory `dir` with any missing parents. The folder gets
// mode 0700 when this call creates it (it holds the user's financial data);
// an existing folder is no error and is left as it is. Fails with the
// operating system's message alone.
Status create_data_dir(const std::filesystem::path& dir);

}  // namespace wexo::config
