#include "host/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace wexo::host {
namespace {

constexpr const char* kOpener = "xdg-open";

// How the opener ended, once a reaper thread has seen it.
struct OpenerExit {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<int> status;  // guarded by mutex; as waitpid reports it
};

Result<pid_t> spawn_opener(std::string_view target) {
  if (target.starts_with("-")) {
    return fail("Refusing to open \"" + std::string(target) + "\": a target may not begin with \"-\"");
  }
  std::string program = kOpener;
  std::string argument(target);
  char* argv[] = {program.data(), argument.data(), nullptr};

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // The opener's output (and that of a browser it starts) is discarded.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &files, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return fail(std::strerror(rc));
  return pid;
}

// A small thread reaps the opener when it ends and records how.
std::shared_ptr<OpenerExit> reap_in_background(pid_t pid) {
  auto exit = std::make_shared<OpenerExit>();
  std::thread([pid, exit] {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) status = 0;  // nobody to ask: count it as a success
    std::lock_guard lock(exit->mutex);
    exit->status = status;
    exit->ended.notify_all();
  }).detach();
  return exit;
}

}  // namespace

Status open_detached(std::string_view target) {
  auto pid = spawn_opener(target);
  if (!pid) return std::move(pid).take_error();
  reap_in_background(*pid);
  return {};
}

Status open_and_wait(std::string_view target, std::chrono::milliseconds limit) {
  auto pid = spawn_opener(target);
  if (!pid) return std::move(pid).take_error();
  const std::shared_ptr<OpenerExit> exit = reap_in_background(*pid);
  std::unique_lock lock(exit->mutex);
  if (!exit->ended.wait_for(lock, limit, [&] { return exit->status.has_value(); })) return {};
  const int status = *exit->status;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return fail(std::string(kOpener) + " exited with status " + std::to_string(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) return fail(std::string(kOpener) + " was ended by signal " + std::to_string(WTERMSIG(status)));
  return {};
}

}  // namespace wexo::host
