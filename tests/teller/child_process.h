// Tests that need a process of their own (a fresh store, a store that is
// killed, a poisoned lock) run this test program again as a child that runs
// one DISABLED_ test. The child finds its instructions in the environment.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace wexo::testing {

// The environment variable that tells a child which folder to use as its
// data directory.
inline constexpr const char* kChildDataDir = "WEXO_TEST_CHILD_DATA_DIR";

// Starts this program running only `test` (for example
// "StoreChild.DISABLED_FreshStart") with `env` added to the environment and
// its output written to `output`. Returns the child's pid, or -1.
inline pid_t spawn_self(const std::string& test, const std::vector<std::pair<std::string, std::string>>& env,
                        const std::filesystem::path& output) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test};
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) vars.emplace_back(*e);
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& v : vars) envp.push_back(v.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for `pid`: its exit status, or 128 + the signal that ended it.
inline int wait_child(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `test` in a child to its end; fails the calling test, with the
// child's output, when the child does not exit with status 0.
inline void run_child_test(const std::string& test, std::vector<std::pair<std::string, std::string>> env,
                           const std::filesystem::path& work_dir) {
  const auto output = work_dir / "child-output.txt";
  const pid_t pid = spawn_self(test, env, output);
  ASSERT_GT(pid, 0) << "cannot start the child for " << test;
  const int status = wait_child(pid);
  const std::string text = read_file(output);
  EXPECT_EQ(status, 0) << test << " in a child process:\n" << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << test << " did not run:\n" << text;
}

// In a child: the folder that the parent chose, or empty when this process
// is no child (the DISABLED_ test was then run by hand and should skip).
// Before returning it, points the data directory ($HOME/.wexo, not yet
// resolved in a fresh child) at that folder through a symbolic link, so
// that the store's own path rule leads there.
inline std::filesystem::path enter_child_data_dir() {
  const char* dir = std::getenv(kChildDataDir);
  const char* home = std::getenv("HOME");
  if (!dir || !home) return {};
  std::error_code ignored;
  std::filesystem::create_directory_symlink(dir, std::filesystem::path(home) / ".wexo", ignored);
  return dir;
}

}  // namespace wexo::testing
