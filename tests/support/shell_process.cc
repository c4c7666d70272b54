/*
 * Starts the shell as a child process with its standard output on a pipe and takes the port and
 * token from the first line it prints. invoke_shell needs both to reach the child's server over
 * HTTP, and stop_shell ends the child and collects its status. A RunningShell carries this between
 * the calls; after a failed start it comes back partly filled, with the test already marked as
 * failed.
 */
#include "support/shell_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string_view>

#include "support/http_client.h"

extern char** environ;

namespace wexo::testing {

RunningShell start_shell(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_env,
                         const std::optional<std::filesystem::path>& stderr_file,
                         const std::optional<std::filesystem::path>& executable) {
  RunningShell shell;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return shell;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  if (stderr_file) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }

  std::vector<std::string> argv_text = {executable ? executable->string() : std::string(WEXO_SHELL_PATH)};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into argv_text, so that vector must not change before posix_spawn; envp
  // depends on env_text in the same way.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A variable of `extra_env` replaces this process's one of the same name.
  const auto overridden = [&extra_env](std::string_view entry) {
    // The names are compared up to the first '=': an extra "TZ=UTC" drops an inherited "TZ=CET"
    // but leaves "TZDIR=/x".
    const std::string_view name = entry.substr(0, entry.find('='));
    return std::any_of(extra_env.begin(), extra_env.end(),
                       [name](const std::string& e) { return std::string_view(e).substr(0, e.find('=')) == name; });
  };
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    if (!overridden(*e)) env_text.emplace_back(*e);
  }
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = posix_spawn(&shell.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end: while it stayed open, a child that exits without
  // printing would leave fgets waiting instead of giving it end of file.
  close(pipe_fds[1]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv_text.front();
    close(pipe_fds[0]);
    return shell;
  }
  shell.output = fdopen(pipe_fds[0], "r");
  char line[512] = {};
  if (!fgets(line, sizeof line, shell.output)) {
    ADD_FAILURE() << "wexo-shell printed no line";
    return shell;
  }
  shell.first_line = line;
  static const std::regex pattern(R"(^Wexo is running at http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})\n$)");
  std::smatch match;
  if (!std::regex_match(shell.first_line, match, pattern)) {
    ADD_FAILURE() << "unexpected first line: " << shell.first_line;
    return shell;
  }
  shell.port = static_cast<unsigned short>(std::stoi(match[1]));
  shell.token = match[2];
  return shell;
}

int stop_shell(RunningShell& shell) {
  // kill with pid 0 would signal this whole process group, so a RunningShell without a process is
  // turned away here.
  if (shell.pid <= 0) return -1;
  kill(shell.pid, SIGTERM);
  int status = 0;
  // 200 polls 50 ms apart give the child about 10 s to exit before it is killed.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(shell.pid, &status, WNOHANG) == shell.pid) {
      if (shell.output) fclose(shell.output);
      shell.output = nullptr;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(50 * 1000);
  }
  kill(shell.pid, SIGKILL);
  waitpid(shell.pid, &status, 0);
  return -1;
}

json invoke_shell(const RunningShell& shell, const std::string& command, const json& args) {
  const auto reply = http_send(shell.port, {.method = "POST",
                                            .target = "/__ipc/invoke",
                                            .headers = {{"Content-Type", "application/json"},
                                                        {"Authorization", "Bearer " + shell.token}},
                                            .body = json{{"cmd", command}, {"args", args}}.dump()});
  // A body that is not JSON becomes a discarded value instead of an exception, so the caller can
  // still look at the status.
  return json{{"status", reply.status}, {"body", json::parse(reply.body, nullptr, false)}};
}

}  // namespace wexo::testing
