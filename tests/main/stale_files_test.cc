// The leftovers of killed runs: which temporary files and staging folders a
// start removes, and that a live run's ones are never among them.
#include "main/stale_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "vault/scratch.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::write_bytes;

// Sweeps a directory holding near misses of each kind: names that differ by one detail, and
// matching names that are not plain files directly inside it.
TEST(StaleFiles, ASoleStartRemovesOnlyWexosTemporaryFilesOfTheDataDirectory) {
  const fs::path dir = testing::scratch_dir();
  struct Case {
    const char* name;
    bool removed;
  };
  // Apart from ".last_user_id.tmp", a name goes if it has a leading dot, some name, ".tmp-" and
  // exactly six letters or digits. "Ab12C" is one short, "Ab12Cde" one too long, "Ab_2Cd" holds an
  // underscore, and ".tmp-Ab12Cd" has no name before the suffix.
  const Case cases[] = {
      {".vault.enc.tmp-Ab12Cd", true},      {".auth.json.tmp-000000", true},
      {".last_user_id.tmp", true},          {"vault.enc", false},
      {".vault.enc.tmp-Ab12C", false},      {".vault.enc.tmp-Ab12Cde", false},
      {"vault.enc.tmp-Ab12Cd", false},      {".vault.enc.tmp-Ab_2Cd", false},
      {".tmp-Ab12Cd", false},               {"teller_cache.db-wal", false},
  };
  for (const Case& c : cases) write_bytes(dir / c.name, "x");
  fs::create_directory(dir / ".folder.tmp-Ab12Cd");
  fs::create_directories(dir / "sub");
  write_bytes(dir / "sub" / ".x.tmp-Ab12Cd", "x");
  fs::create_symlink(dir / "vault.enc", dir / ".link.tmp-Ab12Cd");

  Result<DataDirClaim> claim = claim_data_dir(dir);
  ASSERT_TRUE(claim.ok()) << claim.error();
  EXPECT_TRUE(claim->sole);
  EXPECT_TRUE(claim->lock.held());
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir / c.name), c.removed) << c.name;
  // Three rows are marked as removed, so neither the folder nor the link may have been counted.
  EXPECT_EQ(claim->removed.size(), 3u);
  EXPECT_TRUE(fs::is_directory(dir / ".folder.tmp-Ab12Cd"));
  EXPECT_TRUE(fs::exists(dir / "sub" / ".x.tmp-Ab12Cd")) << "only the data directory itself is swept";
  // Asks about the link itself; fs::exists would follow it and answer for vault.enc.
  EXPECT_TRUE(fs::is_symlink(dir / ".link.tmp-Ab12Cd"));
}

TEST(StaleFiles, AStartBesideALiveRunLeavesTheTemporaryFilesAlone) {
  const fs::path dir = testing::scratch_dir();
  // This result holds its lock until it is overwritten below, which makes it the live run.
  Result<DataDirClaim> live = claim_data_dir(dir);
  ASSERT_TRUE(live.ok()) << live.error();
  // Written after the first claim, which would otherwise have swept it away as a leftover.
  write_bytes(dir / ".vault.enc.tmp-Ab12Cd", "being written");

  Result<DataDirClaim> second = claim_data_dir(dir);
  ASSERT_TRUE(second.ok()) << second.error();
  // A second start is allowed beside the first. It merely learns that it is not alone, and so
  // removes nothing.
  EXPECT_FALSE(second->sole);
  EXPECT_TRUE(second->removed.empty());
  EXPECT_TRUE(fs::exists(dir / ".vault.enc.tmp-Ab12Cd"));

  // Once both runs are gone, the next start is alone again.
  live = fail("ended");
  // Overwriting both results destroys the claims and the locks inside them. With either one left,
  // the next claim would not be sole.
  second = fail("ended");
  Result<DataDirClaim> later = claim_data_dir(dir);
  ASSERT_TRUE(later.ok());
  EXPECT_TRUE(later->sole);
  EXPECT_FALSE(fs::exists(dir / ".vault.enc.tmp-Ab12Cd"));
}

TEST(StaleFiles, ADataDirectoryThatIsNotThereCannotBeClaimed) {
  // Claiming does not create the directory; the system's own error text ends the message.
  const fs::path missing = testing::scratch_dir() / "missing";
  EXPECT_EQ(claim_data_dir(missing).error(),
            "cannot lock the data directory " + missing.string() + ": No such file or directory");
}

// A staging folder whose ".owner" is locked by an open descriptor, as a live
// run holds it.
struct HeldFolder {
  fs::path folder;
  FileLock lock;
  explicit HeldFolder(fs::path f) : folder(std::move(f)) {
    fs::create_directory(folder);
    write_bytes(folder / ".owner", "");
    const int fd = ::open((folder / ".owner").c_str(), O_RDONLY | O_CLOEXEC);
    // A flock belongs to the opened file, not to the process, so another open of the same ".owner"
    // meets this lock even within this test. If opening or locking fails, `lock` stays empty and
    // the test's check of held() stops it.
    if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) lock = FileLock(fd);
  }
};

// A folder is removed when its name fits, it has an ".owner" and nobody holds that file locked.
// Each folder that stays breaks one of these conditions or is the caller's own.
TEST(StaleFiles, OnlyStagingFoldersWhoseRunEndedAreRemoved) {
  const fs::path temp = testing::scratch_dir();
  struct Case {
    const char* name;
    bool owner_file;
    bool removed;
  };
  const Case cases[] = {
      {"wexo-staging-Ab12Cd", true, true},    // claimed, its run ended
      {"wexo-staging-000000", false, false},  // never claimed: cannot tell whether its run lives
      {"wexo-staging-Ab12C", true, false},    // not a name of ours
      {"other-Ab12Cd", true, false},
  };
  for (const Case& c : cases) {
    fs::create_directory(temp / c.name);
    // Gives every folder some content, so removing one means removing what is in it as well.
    write_bytes(temp / c.name / "upload.csv", "a,b");
    if (c.owner_file) write_bytes(temp / c.name / ".owner", "");
  }
  const HeldFolder live(temp / "wexo-staging-LiveRn");
  // Its ".owner" is not locked, so being named in the second argument is all that keeps this
  // folder.
  fs::create_directory(temp / "wexo-staging-MineXX");
  write_bytes(temp / "wexo-staging-MineXX" / ".owner", "");
  ASSERT_TRUE(live.lock.held());

  const auto removed = remove_stale_staging_folders(temp, temp / "wexo-staging-MineXX");
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(temp / c.name), c.removed) << c.name;
  EXPECT_EQ(removed, std::vector<fs::path>{temp / "wexo-staging-Ab12Cd"});
  EXPECT_TRUE(fs::exists(live.folder)) << "a live run's folder";
  EXPECT_TRUE(fs::exists(temp / "wexo-staging-MineXX")) << "this run's own folder";
}

TEST(StaleFiles, AClaimedStagingFolderIsKeptWhileThisRunLives) {
  const fs::path temp = testing::scratch_dir();
  const fs::path mine = temp / "wexo-staging-Claim1";
  fs::create_directory(mine);
  // The test keeps no lock object, yet the claim must still hold when the sweep below runs.
  ASSERT_TRUE(claim_staging_folder(mine).ok());
  EXPECT_TRUE(fs::exists(mine / ".owner"));
  EXPECT_EQ(std::distance(fs::directory_iterator(mine), fs::directory_iterator()), 1) << "only .owner is left";

  // Another start sweeping the same temporary folder.
  EXPECT_TRUE(remove_stale_staging_folders(temp, temp / "wexo-staging-Other1").empty());
  // The sweep was given another folder as its own, so this one was spared for its claim and not
  // for its name.
  EXPECT_TRUE(fs::exists(mine));
}

}  // namespace
}  // namespace wexo
