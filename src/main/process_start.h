// What the process does before the application is built: file modes, the
// data directory, the log and the leftovers of runs that were killed.
#pragma once

#include "main/stale_files.h"

namespace wexo {

// Sets the file-creation mask to 077 (every file and folder that the process
// creates from here on is its user's alone), creates the data directory,
// installs the log sink (standard error and "logs"/"wexo.log" in the data
// directory), reads the settings, and claims the data directory, removing
// the stale temporary files when no other run uses it. Each problem is logged
// with the file or folder it concerns; none stops the start. The returned
// lock must be kept for the rest of the process (it is empty when the data
// directory could not be locked). Call once, first thing in main.
FileLock prepare_process();

}  // namespace wexo
