// The real executable, started the way a user starts it without a window.
#include <gtest/gtest.h>

#include <cstdio>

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

TEST(ShellProcess, StartedWithADeepLinkHandsItToThePage) {
  testing::RunningShell shell = testing::start_shell({"--headless", "wexo://auth/callback?access_token=a"});
  ASSERT_NE(shell.port, 0);
  EXPECT_EQ(testing::invoke_shell(shell, "plugin:deep-link|get_current")["body"],
            json::array({"wexo://auth/callback?access_token=a"}));
  EXPECT_EQ(testing::stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo
