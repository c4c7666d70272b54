// Installing an update's file for this unpackaged build: the file is the
// new program executable and takes the place of the one at `target`.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace wexo::host::updater {

// Writes `executable` to a new temporary file in `target`'s folder, flushes
// it to disk, gives it mode 0755 and renames it over `target`. On Linux a
// running program keeps its image, so the process that calls this runs on
// unchanged; the next start runs the new file. On any failure the temporary
// file is removed and `target` is left as it was; the error reads
// "cannot install the update at TARGET: ", the step that failed and the
// system's message.
// Callers verify the file first (see download.h). Not safe to run twice at
// once for the same target.
Status replace_executable(const std::filesystem::path& target, std::string_view executable);

}  // namespace wexo::host::updater
