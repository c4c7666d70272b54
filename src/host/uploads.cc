#include "host/uploads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>

#include "common/utf8.h"

namespace wexo::host {

namespace fs = std::filesystem;

Result<fs::path> create_staging_dir() {
  std::string pattern = (fs::temp_directory_path() / "wexo-staging-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return fail(std::string("cannot create the staging folder: ") + std::strerror(errno));
  return fs::path(pattern);
}

std::string safe_file_name(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string kept;
  for (unsigned char c : name) {
    if (c >= 0x20 && c != 0x7f) kept += static_cast<char>(c);
  }
  // The page reads the path back from a JSON answer, which carries UTF-8
  // only: the file must have the name that answer gives.
  std::string out = to_valid_utf8(kept);
  const auto first = out.find_first_not_of('.');
  out = first == std::string::npos ? std::string() : out.substr(first);
  return out.empty() ? "file" : out;
}

namespace {

// The longest name a Linux file system takes, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// stem + mark + extension, the stem cut (between characters) so that the
// name fits in kMaxNameBytes; an extension too long to leave room for a
// stem is cut with it, as part of the stem.
std::string fitted_name(std::string_view stem, std::string_view mark, std::string_view extension) {
  if (stem.size() + mark.size() + extension.size() <= kMaxNameBytes) {
    return std::string(stem) + std::string(mark) + std::string(extension);
  }
  if (mark.size() + extension.size() < kMaxNameBytes / 2) {
    return std::string(prefix_within_bytes(stem, kMaxNameBytes - mark.size() - extension.size())) +
           std::string(mark) + std::string(extension);
  }
  const std::string whole = std::string(stem) + std::string(extension);
  return std::string(prefix_within_bytes(whole, kMaxNameBytes - mark.size())) + std::string(mark);
}

}  // namespace

fs::path unique_path_in(const fs::path& dir, std::string_view suggested) {
  const fs::path name(safe_file_name(suggested));
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  fs::path candidate = dir / fitted_name(stem, "", extension);
  std::error_code ec;
  // A failed check other than "not there" ends the search: the open that
  // follows reports it.
  for (int n = 1; fs::exists(candidate, ec) && !ec; ++n) {
    candidate = dir / fitted_name(stem, " (" + std::to_string(n) + ")", extension);
  }
  return candidate;
}

Result<fs::path> stage_upload(const fs::path& staging_dir, std::string_view file_name, std::string_view bytes) {
  // O_EXCL: a name taken between the check and the open is never overwritten.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = unique_path_in(staging_dir, file_name);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fail("cannot keep the uploaded file: " + std::string(std::strerror(errno)));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string error = std::strerror(errno);
        close(fd);
        fs::remove(path);
        return fail("cannot keep the uploaded file: " + error);
      }
      written += static_cast<std::size_t>(n);
    }
    close(fd);
    return path;
  }
  return fail("cannot keep the uploaded file: no free name");
}

fs::path downloads_dir() {
  const char* home_env = std::getenv("HOME");
  const fs::path home = home_env ? fs::path(home_env) : fs::current_path();
  const char* config_env = std::getenv("XDG_CONFIG_HOME");
  const fs::path config = config_env && *config_env ? fs::path(config_env) : home / ".config";
  std::ifstream dirs(config / "user-dirs.dirs");
  static const std::regex line_pattern(R"re(^\s*XDG_DOWNLOAD_DIR="(.*)"\s*$)re");
  for (std::string line; std::getline(dirs, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, line_pattern)) continue;
    std::string value = match[1];
    if (value.starts_with("$HOME")) value = home.string() + value.substr(5);
    if (!value.empty()) return value;
  }
  return home / "Downloads";
}

}  // namespace wexo::host
