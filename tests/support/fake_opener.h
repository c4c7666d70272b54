// A fake "xdg-open" first on PATH for as long as the object lives: a shell
// script with the given body, in a folder of the test's temporary HOME.
#pragma once

#include <filesystem>
#include <string>

namespace wexo::testing {

class FakeOpener {
 public:
  explicit FakeOpener(const std::string& script_body);
  ~FakeOpener();
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string old_path_;
};

}  // namespace wexo::testing
