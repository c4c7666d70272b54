// The tests' entry: every test process runs with a fresh temporary HOME and
// without USERPROFILE, so that no test touches a real user's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "wexo-test-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  setenv("HOME", pattern.c_str(), 1);
  unsetenv("USERPROFILE");
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return status;
}
