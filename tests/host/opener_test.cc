// Waiting for the desktop opener: how it ended decides the answer, and one
// that keeps running past the wait counts as a success.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "host/opener.h"
#include "support/fake_opener.h"

namespace wexo {
namespace {

using namespace std::chrono_literals;

TEST(Opener, WaitingTellsHowTheOpenerEnded) {
  struct Case {
    const char* script;
    std::string error;  // empty: success
  };
  const Case cases[] = {
      {"exit 0", ""},
      {"echo 'xdg-open: no method available' >&2; exit 3", "xdg-open exited with status 3"},
      {"kill -TERM $$", "xdg-open was ended by signal 15"},
      {"sleep 5", ""},  // a browser that keeps its opener
  };
  for (const Case& c : cases) {
    testing::FakeOpener opener(c.script);
    const Status opened = host::open_and_wait("http://127.0.0.1:1/x", 300ms);
    EXPECT_EQ(opened.ok() ? "" : opened.error(), c.error) << c.script;
  }
}

TEST(Opener, WaitingReportsAnOpenerThatCannotStart) {
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", "/nonexistent", 1);
  const Status opened = host::open_and_wait("http://127.0.0.1:1/x", 300ms);
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "No such file or directory");
}

}  // namespace
}  // namespace wexo
