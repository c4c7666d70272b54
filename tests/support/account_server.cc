/*
 * Runs the account server as a child process with its output on two pipes and sends it HTTP
 * requests. The constructor starts the process, gives the error pipe to a reader thread and takes
 * the port from the first line of standard output. The reader splits what arrives into lines_
 * under mutex_ and wakes code_for, which searches those lines. stop() ends the process before it
 * joins the reader, because the reader finishes when its pipe closes. The destructor calls stop()
 * before it removes the data directory.
 */
#include "support/account_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>

extern char** environ;

namespace wexo::testing {
namespace {

std::filesystem::path fresh_data_dir() {
  const char* home = std::getenv("HOME");
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string.
  std::string pattern = (std::filesystem::path(home ? home : "/tmp") / "account-server-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// Reads one line (without its break) from `fd`, byte by byte so that
// nothing after it is taken from the pipe.
bool read_line(int fd, std::string* line) {
  line->clear();
  char c = 0;
  // End of file or an error ends the loop with false. The text read so far stays in `line`, and
  // the constructor prints it in its failure message.
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    line->push_back(c);
  }
  return false;
}

}  // namespace

AccountServer::AccountServer(AccountServerOptions options) {
  // Only a directory made here is removed by the destructor; one passed in by the test stays.
  own_data_dir_ = options.data_dir.empty();
  data_dir_ = own_data_dir_ ? fresh_data_dir() : options.data_dir;
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);

  std::vector<std::string> argv_text;
  // The soft and hard limits are the same, so 64 becomes "--nofile=64:64". The server keeps
  // prlimit's process id, so stop() signals the server itself.
  if (options.max_open_files != 0) {
    // util-linux's prlimit sets the limit and then runs the server in its place.
    argv_text = {"/usr/bin/prlimit", "--nofile=" + std::to_string(options.max_open_files) + ":" +
                                         std::to_string(options.max_open_files)};
  }
  for (std::string part : {std::string(WEXO_ACCOUNT_SERVER_PATH), std::string("--port"), std::string("0"),
                           std::string("--data"), data_dir_.string()}) {
    argv_text.push_back(std::move(part));
  }
  argv_text.insert(argv_text.end(), options.extra_arguments.begin(), options.extra_arguments.end());
  // These pointers refer to the strings in argv_text, which must not change from here until the
  // spawn.
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to close its copies of the write ends. Otherwise the pipes would never report
  // their end, and joining the reader in stop() would hang.
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << WEXO_ACCOUNT_SERVER_PATH;
    pid_ = 0;
    close(out[0]);
    close(err[0]);
    return;
  }
  // The reader starts before the wait for the address line, so a server that writes many errors
  // first cannot block on a full pipe. The thread owns this descriptor and closes it.
  reader_ = std::thread([this, fd = err[0]] { collect_errors(fd); });

  const bool got_line = read_line(out[0], &address_line_);
  close(out[0]);
  // Port 0 lets the system choose, so this line is where the real port is learned.
  static const std::regex pattern(R"(^Wexo account server listening on https?://127\.0\.0\.1:(\d+)$)");
  std::smatch match;
  if (!got_line || !std::regex_match(address_line_, match, pattern)) {
    ADD_FAILURE() << "unexpected first line: " << address_line_ << "\nstandard error:\n" << error_output();
    return;
  }
  port_ = static_cast<unsigned short>(std::stoi(match[1]));
}

AccountServer::~AccountServer() {
  stop();
  if (own_data_dir_ && !data_dir_.empty()) {
    std::error_code ignored;  // a leftover folder in the test's HOME harms nothing
    std::filesystem::remove_all(data_dir_, ignored);
  }
}

int AccountServer::stop() {
  int result = -1;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    bool exited = false;
    // 200 rounds of 20 ms give the server about four seconds to end before it is killed.
    for (int i = 0; i < 200 && !exited; ++i) {
      exited = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!exited) usleep(20 * 1000);
    }
    if (!exited) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    } else if (WIFEXITED(status)) {
      result = WEXITSTATUS(status);
    }
    // Clearing the id makes a second call, such as the destructor's, skip the signal and return
    // -1.
    pid_ = 0;
  }
  if (reader_.joinable()) reader_.join();  // the pipe ends with the process
  return result;
}

void AccountServer::collect_errors(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    // The lock is taken after the read, so other threads are not held up while the pipe is silent.
    std::lock_guard lock(mutex_);
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        // partial_ survives between reads, so a line split over two of them is put together again.
        lines_.push_back(std::move(partial_));
        partial_.clear();
      } else {
        partial_.push_back(buffer[i]);
      }
    }
    lines_changed_.notify_all();
  }
  close(fd);
}

std::string AccountServer::origin() const {
  const bool tls = address_line_.find("https://") != std::string::npos;
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string AccountServer::code_for(const std::string& email, int wait_ms) {
  const std::string prefix = "code for " + email + ": ";
  std::unique_lock lock(mutex_);
  std::string code;
  // `taken` is one past the index of the last line used. With codes at indexes 0 and 2, the call
  // returns the one at 2 and sets it to 3, so the older code is never handed out.
  std::size_t& taken = codes_taken_[email];
  // The condition is tested before waiting, so a code already printed is returned at once. The
  // lock is released while waiting, which lets the reader add lines.
  lines_changed_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] {
    for (std::size_t i = lines_.size(); i > taken; --i) {
      if (lines_[i - 1].starts_with(prefix)) {
        code = lines_[i - 1].substr(prefix.size());
        taken = i;
        return true;
      }
    }
    return false;
  });
  return code;
}

std::string AccountServer::error_output() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const auto& line : lines_) text += line + "\n";
  // The unfinished line is included, so a last message without a line break is not lost.
  return text + partial_;
}

HttpReply AccountServer::send(const HttpCall& call) const { return http_send(port_, call); }

HttpReply AccountServer::post_json(const std::string& path, const json& body) const {
  return send({.method = "POST", .target = path, .headers = {{"Content-Type", "application/json"}}, .body = body.dump()});
}

}  // namespace wexo::testing
