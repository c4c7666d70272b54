// Where files chosen in the page land when there is no native dialog.
//
// In a browser the page picks a file itself and uploads it; the host keeps
// it in a private staging folder (mode 0700, one per run) and answers its
// path, which the page then uses like a path from an open dialog. A save in
// a browser answers a new path in the user's downloads folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::host {

// Creates this run's private staging folder under the system's temporary
// folder. Fails with the system's message.
Result<std::filesystem::path> create_staging_dir();

// Writes `bytes` under the base name of `file_name` (made safe and unique)
// in `staging_dir` and returns the path.
Result<std::filesystem::path> stage_upload(const std::filesystem::path& staging_dir, std::string_view file_name,
                                           std::string_view bytes);

// The user's downloads folder: XDG_DOWNLOAD_DIR from the user-dirs file,
// else ~/Downloads.
std::filesystem::path downloads_dir();

// `dir` / the base name of `suggested`, with " (1)", " (2)", ... before the
// extension when that name is taken, the way a browser names a download.
// A name over 255 bytes is shortened to fit, cut between characters. Never
// throws.
std::filesystem::path unique_path_in(const std::filesystem::path& dir, std::string_view suggested);

// The last component of `name` with path separators, control characters and
// leading dots removed and ill-formed UTF-8 replaced by U+FFFD; "file" when
// nothing is left.
std::string safe_file_name(std::string_view name);

}  // namespace wexo::host
