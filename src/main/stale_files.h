// What a run of Wexo that was killed leaves behind, and how a start removes it.
//
// Two kinds of leftovers, both Wexo's own names:
//  - temporary files of the crash-safe writes, directly in the data
//    directory: ".NAME.tmp-XXXXXX", and ".last_user_id.tmp" of older builds;
//  - the per-run staging folders of uploads, "wexo-staging-XXXXXX" in the
//    system's temporary folder, owned by this user.
// A live run may be using either at any moment, so nothing is removed on its
// age alone:
//  - every run holds a shared lock (flock) on the data directory for its
//    whole life; temporary files are removed only by a start that can take
//    that lock exclusively, i.e. while no other run uses the directory;
//  - every run claims its staging folder with a lock file ".owner" inside it,
//    locked for the run's whole life (created under another name and renamed
//    once locked, so that an unlocked ".owner" always means a run that has
//    ended). A staging folder whose ".owner" nobody holds is removed; one
//    without ".owner" (made by a build without claims, or by a run that died
//    in the moment before claiming it) is left alone.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include "common/result.h"

namespace wexo {

// An flock held on an open descriptor, released when this goes.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(int fd) : fd_(fd) {}
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A run's hold on its data directory, and what its start removed.
struct DataDirClaim {
  FileLock lock;                             // shared, for the rest of the run
  bool sole = false;                         // no other run held the directory at start
  std::vector<std::filesystem::path> removed;  // the stale temporary files removed (only when sole)
};

// Takes this run's shared lock on `data_dir`; when no other run holds one,
// first removes the stale temporary files described above (a file that
// cannot be removed is skipped). Blocks while another start is removing its
// own. Fails with "cannot lock the data directory DIR: " and the system's
// message.
Result<DataDirClaim> claim_data_dir(const std::filesystem::path& data_dir);

// Claims `staging_dir` for this run as described above; the claim lasts until
// the process ends (or execs). Fails with the system's message.
Status claim_staging_folder(const std::filesystem::path& staging_dir);

// Removes every staging folder of `temp_dir` that is stale as described
// above, except `own`, and returns the removed ones. Never fails: a folder
// that cannot be examined or removed is left.
std::vector<std::filesystem::path> remove_stale_staging_folders(const std::filesystem::path& temp_dir,
                                                                 const std::filesystem::path& own);

}  // namespace wexo
