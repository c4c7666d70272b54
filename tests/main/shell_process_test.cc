// The real executable, started the way a user starts it without a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/http_client.h"
#include "support/shell_process.h"

namespace wexo {
namespace {

TEST(ShellProcess, PrintsItsAddressServesAndEndsOnSigterm) {
  testing::RunningShell shell = testing::start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);

  const json answer = testing::invoke_shell(shell, "is_backend_ready");
  EXPECT_EQ(answer, (json{{"status", 200}, {"body", true}}));
  EXPECT_EQ(testing::http_send(shell.port, {.target = "/"}).status, 403);

  FILE* rest = shell.output;
  shell.output = nullptr;  // read below, after the exit
  EXPECT_EQ(testing::stop_shell(shell), 0);
  char line[256];
  EXPECT_EQ(fgets(line, sizeof line, rest), nullptr) << "a second line: " << line;
  fclose(rest);
}

// The files mapped into process `pid` whose path holds one of `names`.
std::vector<std::string> mapped_of(pid_t pid, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    for (const std::string& name : names) {
      if (line.find(name) != std::string::npos) found.push_back(line.substr(line.find('/')));
    }
  }
  return found;
}

// Serving a browser needs neither the window's libraries nor, until an
// outside service is asked, libcurl and the libraries it brings.
TEST(ShellProcess, HeadlessLoadsNeitherTheWindowNorTheHttpsClientToServe) {
  testing::RunningShell shell = testing::start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);
  EXPECT_EQ(testing::invoke_shell(shell, "is_backend_ready")["body"], json(true));
  const std::vector<std::string> loaded =
      mapped_of(shell.pid, {"libcurl", "libgnutls", "libkrb5", "libldap", "libgtk", "libwebkit2gtk", "wexo-window"});
  EXPECT_TRUE(loaded.empty()) << "loaded at start: " << ::testing::PrintToString(loaded);
  EXPECT_EQ(testing::stop_shell(shell), 0);
}

TEST(ShellProcess, StartedWithADeepLinkHandsItToThePage) {
  testing::RunningShell shell = testing::start_shell({"--headless", "wexo://auth/callback?access_token=a"});
  ASSERT_NE(shell.port, 0);
  EXPECT_EQ(testing::invoke_shell(shell, "plugin:deep-link|get_current")["body"],
            json::array({"wexo://auth/callback?access_token=a"}));
  EXPECT_EQ(testing::stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo
