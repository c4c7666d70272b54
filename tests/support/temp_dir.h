// A fresh folder under the system's temporary directory, removed with all it
// holds when the object goes: for a test's or a benchmark's data.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace wexo::testing {

class TempDir {
 public:
  // A folder named `prefix` and six random characters; path() is empty when
  // it could not be created.
  explicit TempDir(std::string_view prefix = "wexo-temp-") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;  // nothing to do about a folder that cannot be removed
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace wexo::testing
