/*
 * Writes the script, makes it executable and puts its folder ahead of the old PATH for the whole
 * process; the destructor restores the old value.
 */
#include "support/fake_opener.h"

#include <cstdlib>
#include <fstream>

namespace wexo::testing {

namespace fs = std::filesystem;

FakeOpener::FakeOpener(const std::string& script_body) : dir_(fs::path(std::getenv("HOME")) / "fake-opener") {
  fs::create_directories(dir_);
  const fs::path script = dir_ / "xdg-open";
  // The stream closes here, before anything can run the script.
  std::ofstream(script) << "#!/bin/sh\n" << script_body << "\n";
  fs::permissions(script, fs::perms::owner_all);
  old_path_ = std::getenv("PATH");
  setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
}

FakeOpener::~FakeOpener() { setenv("PATH", old_path_.c_str(), 1); }

}  // namespace wexo::testing
