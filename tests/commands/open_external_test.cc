// open_external starts the desktop opener with the text unchanged, detached.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fake_opener.h"
#include "support/test_app.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

// Puts a fake "xdg-open" first on PATH that writes its arguments to a file.
class OpenExternalTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }

  // The opener's arguments, one per line after their count.
  std::string recorded_arguments() {
    for (int i = 0; i < 500 && !fs::exists(dir_ / "xdg-open.args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir_ / "xdg-open.args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::FakeOpener opener_{"printf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\""};
  const fs::path dir_ = opener_.dir();
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(OpenExternalTest, HandsTheTextUnchangedAsTheOnlyArgument) {
  const std::string url = "https://example.com/a b?x=1&y=$(touch /tmp/nope);";
  const auto answer = testing::invoke_and_wait(app_, "open_external", {{"url", url}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_TRUE(answer.body.is_null());
  EXPECT_EQ(recorded_arguments(), "1\n" + url + "\n");
}

TEST_F(OpenExternalTest, RefusesATextThatTheOpenerWouldReadAsAnOption) {
  const auto answer = testing::invoke_and_wait(app_, "open_external", {{"url", "--help"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error().find("may not begin with \"-\""), std::string::npos) << answer.error();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(dir_ / "xdg-open.args"));
}

TEST_F(OpenExternalTest, ReportsAnOpenerThatCannotStart) {
  setenv("PATH", "/nonexistent", 1);
  const auto answer = testing::invoke_and_wait(app_, "open_external", {{"url", "https://example.com"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error(), "No such file or directory");
}

}  // namespace
}  // namespace wexo
