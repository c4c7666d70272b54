// The desktop window: under a virtual display, wexo-shell opens its window on
// the page, and the page runs inside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/shell_process.h"

extern char** environ;

namespace wexo {
namespace {

#if defined(WEXO_HAVE_WINDOW) && defined(WEXO_PAGE_DIR)

// An Xvfb server on a display number it picks itself.
struct VirtualDisplay {
  pid_t pid = 0;
  std::string name;  // ":N"

  static VirtualDisplay start() {
    VirtualDisplay display;
    int fds[2];
    if (pipe(fds) != 0) return display;
    std::string program = "/usr/bin/Xvfb";
    std::string fd = std::to_string(fds[1]);
    char* argv[] = {program.data(), const_cast<char*>("-displayfd"), fd.data(), const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"), const_cast<char*>("-screen"), const_cast<char*>("0"),
                    const_cast<char*>("1600x1000x24"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&display.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) display.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes the number and its newline once it accepts clients, not
    // always in one write: read up to the newline.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (c == '\n' && !number.empty()) display.name = ":" + number;
    return display;
  }

  ~VirtualDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST(WindowProcess, OpensTheMainWindowOnThePage) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display = VirtualDisplay::start();
  ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";

  testing::RunningShell shell = testing::start_shell({}, {"DISPLAY=" + display.name});
  ASSERT_NE(shell.port, 0);
  // The page, running in the window's web view, names the window at start.
  json title;
  for (int i = 0; i < 300; ++i) {
    title = testing::invoke_shell(shell, "plugin:window|title")["body"];
    if (title != json("Wexo")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(title, json("Wexo v1.3.0"));
  EXPECT_EQ(testing::invoke_shell(shell, "is_backend_ready")["body"], json(true));
  EXPECT_EQ(testing::stop_shell(shell), 0);
}

#else

TEST(WindowProcess, OpensTheMainWindowOnThePage) {
  GTEST_SKIP() << "needs WebKitGTK (libwebkit2gtk-4.1-dev) and the page (WEXO_WITH_PAGE=ON)";
}

#endif

}  // namespace
}  // namespace wexo
