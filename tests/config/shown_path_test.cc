// Paths shown to a person: the home folder as "~", everything else as it is.
#include "config/shown_path.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "vault/scratch.h"

namespace wexo::config {
namespace {

// Runs shown_path over a table of HOME values and paths, setting the variable anew for each row
// and comparing the exact text.
TEST(ShownPath, WritesTheHomeFolderAsATilde) {
  struct Case {
    const char* name;
    std::optional<std::string> home;
    const char* path;
    const char* shown;
  };
  // The home prefix counts only at a folder boundary, so /home/u2 is not shortened for /home/u. A
  // home that is unset, empty, relative, not UTF-8 or the root leaves the path unchanged.
  const Case cases[] = {
      {"the logs folder", "/home/u", "/home/u/.wexo/logs", "~/.wexo/logs"},
      {"home with a trailing slash", "/home/u/", "/home/u/Downloads/a.csv", "~/Downloads/a.csv"},
      {"the home folder itself", "/home/u", "/home/u", "~"},
      {"a neighbour sharing the name's start", "/home/u", "/home/u2/Downloads", "/home/u2/Downloads"},
      {"outside home", "/home/u", "/tmp/x.csv", "/tmp/x.csv"},
      {"a relative path", "/home/u", "relative.txt", "relative.txt"},
      {"home unset", std::nullopt, "/home/u/x", "/home/u/x"},
      {"home empty", "", "/home/u/x", "/home/u/x"},
      {"home is the root", "/", "/etc/x", "/etc/x"},
      {"home relative", "home/u", "home/u/x", "home/u/x"},
      {"home not UTF-8", "/home/\xff", "/home/\xff/x", "/home/\xff/x"},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv env;
    // An empty optional stands for HOME being absent, a separate case from HOME set to empty text.
    env.set("HOME", c.home);
    EXPECT_EQ(shown_path(c.path), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace wexo::config
