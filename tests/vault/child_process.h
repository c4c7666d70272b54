// Child processes for the storage tests: a program started with an
// environment of the test's choosing, read line by line or to its end.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace wexo::testing {

struct Finished {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  // Starts `program` with `args`; `env` replaces or adds variables of this
  // process's environment.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0) return;
    if (::pipe(err) != 0) {
      close_pair(out);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const auto eq = entry.find('=');
      variables.emplace(entry.substr(0, eq), eq == std::string::npos ? "" : entry.substr(eq + 1));
    }
    for (const auto& [name, value] : env) variables[name] = value;
    std::vector<std::string> env_text;
    for (const auto& [name, value] : variables) env_text.push_back(name + "=" + value);

    const auto argv = pointers(argv_text);
    const auto envp = pointers(env_text);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (rc != 0) pid_ = -1;
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ~ChildProcess() {
    if (pid_ > 0) {
      kill(SIGKILL);
      (void)wait();
    }
    for (int fd : {out_, err_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  bool started() const { return pid_ > 0; }

  // The next line of standard output without its newline; nullopt at the
  // end of the output or after `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const auto newline = out_text_.find('\n'); newline != std::string::npos) {
        std::string line = out_text_.substr(0, newline);
        out_text_.erase(0, newline + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(static_cast<int>(left.count())) || out_ < 0) return std::nullopt;
    }
  }

  void kill(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  // Waits for the exit, reading both outputs to their end.
  Finished wait() {
    while (out_ >= 0 || err_ >= 0) pump(-1);
    Finished finished;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
    pid_ = -1;
    finished.out = std::move(out_text_);
    finished.err = std::move(err_text_);
    return finished;
  }

 private:
  static void close_pair(int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
  }

  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  }

  // Reads what is ready on either pipe, waiting at most `timeout_ms` (-1:
  // without limit); closes a pipe at its end. False on timeout.
  bool pump(int timeout_ms) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) <= 0) return false;
    drain(fds[0], out_, out_text_);
    drain(fds[1], err_, err_text_);
    return true;
  }

  static void drain(const pollfd& ready, int& fd, std::string& text) {
    if (fd < 0 || !(ready.revents & (POLLIN | POLLHUP | POLLERR))) return;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else {
      ::close(fd);
      fd = -1;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
};

// Runs `program` to its end.
inline Finished run_child(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {}) {
  ChildProcess child(program, args, env);
  return child.wait();
}

}  // namespace wexo::testing
