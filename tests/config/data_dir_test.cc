// The data directory: which variable decides, that it is fixed at first
// use, and how its folder is made.
#include "config/data_dir.h"

#include <gtest/gtest.h>

#include "vault/helper_process.h"
#include "vault/scratch.h"

namespace wexo::config {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;

TEST(DataDir, TheFirstUsableVariableDecides) {
  struct Case {
    const char* name;
    std::optional<std::string> userprofile, home;
    fs::path expected;
  };
  // Set but empty differs from unset: an empty USERPROFILE gives the relative ".wexo" and HOME is
  // not consulted. A value that is not UTF-8 is passed over, and with none left the path is
  // "./.wexo", which compares as a different path.
  const Case cases[] = {
      {"USERPROFILE wins", "/profile", "/home/u", "/profile/.wexo"},
      {"HOME when USERPROFILE is unset", std::nullopt, "/home/u", "/home/u/.wexo"},
      {"an empty USERPROFILE still wins", "", "/home/u", ".wexo"},
      {"not UTF-8 counts as unset", "/bad\xff", "/home/u", "/home/u/.wexo"},
      {"both unusable", "\xc3", std::nullopt, "./.wexo"},
      {"neither set", std::nullopt, std::nullopt, "./.wexo"},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv env;
    env.set("USERPROFILE", c.userprofile);
    env.set("HOME", c.home);
    // Unlike data_dir(), this reads the environment on each call, which is what lets one process
    // try all the cases.
    EXPECT_EQ(resolve_data_dir_path(), c.expected) << c.name;
  }
}

TEST(DataDir, IsFixedAtTheFirstReadForTheLifeOfTheProcess) {
  // Has to come before HOME changes, so that the path is already fixed by then.
  const fs::path first = data_dir();
  testing::ScopedEnv env;
  env.set("HOME", "/somewhere/else");
  EXPECT_EQ(data_dir(), first);
  // Equal addresses show that a reference to one lasting object is returned, not a fresh copy.
  EXPECT_EQ(&data_dir(), &data_dir());
}

TEST(DataDir, IsCreatedPrivateAtFirstUseAndItsPathStandsEvenWhenItCannotBe) {
  const fs::path fresh = testing::scratch_dir();
  // This process may have fixed its directory already, so a first use needs a process of its own.
  // Two levels of the home are missing, and both must be made on the way.
  const auto made = testing::run_vault_helper(fresh / "new" / "home", {"data-dir"});
  EXPECT_EQ(made.out, (fresh / "new" / "home" / ".wexo").string() + "\n");
  EXPECT_EQ(mode_of(fresh / "new" / "home" / ".wexo"), 0700);

  // A regular file as the home makes creation impossible, yet the helper still prints the path and
  // exits with 0.
  const fs::path file = fresh / "a-file";
  testing::write_bytes(file, "x");
  const auto blocked = testing::run_vault_helper(file, {"data-dir"});
  EXPECT_EQ(blocked.exit_code, 0);
  EXPECT_EQ(blocked.out, (file / ".wexo").string() + "\n");
  EXPECT_EQ(blocked.err, "") << "the failure is silent";
}

TEST(DataDir, CreationLeavesAnExistingFolderAsItIs) {
  const fs::path existing = testing::scratch_dir() / ".wexo";
  fs::create_directory(existing);
  // Sets the mode explicitly, since the umask may have narrowed it at creation. 0755 differs from
  // the 0700 of a new folder, so a changed mode would show.
  fs::permissions(existing, fs::perms(0755));
  EXPECT_TRUE(create_data_dir(existing).ok());
  EXPECT_EQ(mode_of(existing), 0755);

  const fs::path blocked = testing::scratch_dir() / "file";
  testing::write_bytes(blocked, "x");
  // The two errors tell the obstacles apart: a file in place of the parent, and a file at the path
  // itself.
  EXPECT_EQ(create_data_dir(blocked / ".wexo").error(), "Not a directory");
  EXPECT_EQ(create_data_dir(blocked).error(), "File exists");
}

TEST(DataDir, ACreationFailureNamesTheDirectoryAndTheFolderThatFailed) {
  const fs::path scratch = testing::scratch_dir();
  const fs::path file = scratch / "a-file";
  testing::write_bytes(file, "x");
  struct Case {
    const char* name;
    fs::path dir;
    std::string expected;
  };
  // "E" is the reason passed in, repeated at the end. The second folder named is the topmost one
  // missing, such as scratch/a for scratch/a/b/.wexo. When that would be the data directory
  // itself, as with a-file/.wexo, the extra part is left out.
  const Case cases[] = {
      {"the folder itself is in the way", file, "cannot create the data directory " + file.string() + ": E"},
      {"its parent is a file", file / ".wexo", "cannot create the data directory " + (file / ".wexo").string() + ": E"},
      {"a file further up", file / "home" / ".wexo",
       "cannot create the data directory " + (file / "home" / ".wexo").string() + ": cannot create " +
           (file / "home").string() + ": E"},
      {"missing folders under an existing one", scratch / "a" / "b" / ".wexo",
       "cannot create the data directory " + (scratch / "a" / "b" / ".wexo").string() + ": cannot create " +
           (scratch / "a").string() + ": E"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_creation_failure(c.dir, "E"), c.expected) << c.name;
}

}  // namespace
}  // namespace wexo::config
