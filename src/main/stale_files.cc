#include "main/stale_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace wexo {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kStagingPrefix = "wexo-staging-";
constexpr const char* kOwnerFile = ".owner";

// The six characters that mkstemp and mkdtemp put in place of "XXXXXX".
bool is_temp_suffix(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// ".NAME.tmp-XXXXXX" (the crash-safe writes) or ".last_user_id.tmp" (the
// user marker's write in older builds).
bool is_temporary_file_name(std::string_view name) {
  if (name == ".last_user_id.tmp") return true;
  constexpr std::string_view kInfix = ".tmp-";
  if (name.size() < 1 + 1 + kInfix.size() + 6 || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - 6 - kInfix.size());
  return tail.starts_with(kInfix) && is_temp_suffix(tail.substr(kInfix.size()));
}

bool is_staging_folder_name(std::string_view name) {
  return name.starts_with(kStagingPrefix) && is_temp_suffix(name.substr(kStagingPrefix.size()));
}

// lstat, so that a link is never taken for what it points to.
std::optional<struct stat> entry_status(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

std::vector<fs::path> remove_temporary_files(const fs::path& data_dir) {
  std::vector<fs::path> removed;
  std::error_code ec;  // a listing that fails part-way removes what it saw
  for (auto it = fs::directory_iterator(data_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    if (!is_temporary_file_name(path.filename().string())) continue;
    const auto st = entry_status(path);
    if (!st || !S_ISREG(st->st_mode)) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
  }
  return removed;
}

// True when some live process holds the lock of `owner_file`.
bool locked_by_a_live_run(const fs::path& owner_file) {
  const int fd = ::open(owner_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return true;  // cannot tell: leave the folder
  FileLock probe(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
  return true;
}

std::mutex claim_mutex;
std::optional<FileLock> staging_claim;  // guarded by claim_mutex; held until the process ends

}  // namespace

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

Result<DataDirClaim> claim_data_dir(const fs::path& data_dir) {
  const auto failed = [&data_dir](int error) {
    return fail("cannot lock the data directory " + data_dir.string() + ": " + std::strerror(error));
  };
  const int fd = ::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  DataDirClaim claim{.lock = FileLock(fd), .sole = false, .removed = {}};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    claim.sole = true;
    claim.removed = remove_temporary_files(data_dir);
  } else if (errno != EWOULDBLOCK) {
    return failed(errno);
  }
  // From exclusive to shared, or a wait for a start that is removing its own
  // leftovers. A run writes nothing to the directory before it gets here.
  while (::flock(fd, LOCK_SH) != 0) {
    if (errno != EINTR) return failed(errno);
  }
  return claim;
}

Status claim_staging_folder(const fs::path& staging_dir) {
  std::string pending = (staging_dir / ".owner-XXXXXX").string();
  const int fd = ::mkostemp(pending.data(), O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  FileLock lock(fd);
  if (::flock(fd, LOCK_EX) != 0 || ::rename(pending.c_str(), (staging_dir / kOwnerFile).c_str()) != 0) {
    const int error = errno;
    (void)::unlink(pending.c_str());  // best effort: the failure reported is the one above
    return fail(std::strerror(error));
  }
  std::lock_guard guard(claim_mutex);
  staging_claim = std::move(lock);
  return {};
}

std::vector<fs::path> remove_stale_staging_folders(const fs::path& temp_dir, const fs::path& own) {
  std::vector<fs::path> removed;
  std::error_code ec;  // a listing that fails part-way removes what it saw
  for (auto it = fs::directory_iterator(temp_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& folder = it->path();
    if (!is_staging_folder_name(folder.filename().string()) || folder == own) continue;
    const auto st = entry_status(folder);
    if (!st || !S_ISDIR(st->st_mode) || st->st_uid != ::geteuid()) continue;
    const fs::path owner = folder / kOwnerFile;
    if (!entry_status(owner) || locked_by_a_live_run(owner)) continue;
    std::error_code not_removed;
    fs::remove_all(folder, not_removed);
    if (!not_removed) removed.push_back(folder);
  }
  return removed;
}

}  // namespace wexo
