// Paths as a person reads them: the home folder written as "~".
#pragma once

#include <filesystem>
#include <string>

namespace wexo::config {

// `path` with the home folder (HOME, when set, absolute and valid UTF-8)
// written as "~": "/home/u/.wexo/logs" gives "~/.wexo/logs", the home folder
// itself gives "~". A path outside the home folder, or one that only shares
// the start of its name ("/home/user2" for "/home/user"), is answered as it
// is. Only the text is compared: nothing on disk is read. Thread-safe as long
// as nothing changes HOME meanwhile.
std::string shown_path(const std::filesystem::path& path);

}  // namespace wexo::config
