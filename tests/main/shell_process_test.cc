// The real executable, started the way a user starts it without a window.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/http_client.h"

extern char** environ;

namespace wexo {
namespace {

struct RunningShell {
  pid_t pid = 0;
  FILE* output = nullptr;
};

RunningShell start_shell() {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::string program = WEXO_SHELL_PATH;
  std::string headless = "--headless";
  char* argv[] = {program.data(), headless.data(), nullptr};
  RunningShell shell;
  EXPECT_EQ(posix_spawn(&shell.pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  shell.output = fdopen(pipe_fds[0], "r");
  return shell;
}

TEST(ShellProcess, PrintsItsAddressServesAndEndsOnSigterm) {
  RunningShell shell = start_shell();
  char line[512] = {};
  ASSERT_NE(fgets(line, sizeof line, shell.output), nullptr);
  std::smatch match;
  const std::string text(line);
  const std::regex pattern(R"(^Wexo is running at http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})\n$)");
  ASSERT_TRUE(std::regex_match(text, match, pattern)) << text;
  const auto port = static_cast<unsigned short>(std::stoi(match[1]));
  const std::string token = match[2];

  const auto reply = testing::http_send(
      port, {.method = "POST",
             .target = "/__ipc/invoke",
             .headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}},
             .body = R"({"cmd":"is_backend_ready"})"});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "true");
  EXPECT_EQ(testing::http_send(port, {.target = "/"}).status, 403);

  kill(shell.pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(shell.pid, &status, 0), shell.pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Exactly one line was printed.
  EXPECT_EQ(fgets(line, sizeof line, shell.output), nullptr);
  fclose(shell.output);
}

}  // namespace
}  // namespace wexo
