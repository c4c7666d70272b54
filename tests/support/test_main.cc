// The tests' entry: every test process runs with a fresh temporary HOME and
// without USERPROFILE, so that no test touches a real user's files, and with
// TMPDIR inside that HOME, so that the programs it starts keep their staging
// folders (and look for stale ones) there, away from other processes' ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "wexo-test-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  setenv("HOME", pattern.c_str(), 1);
  const std::string temp = pattern + "/tmp";
  if (!std::filesystem::create_directory(temp)) return 1;
  setenv("TMPDIR", temp.c_str(), 1);
  unsetenv("USERPROFILE");
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return status;
}
