#include "wexo_vault/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace wexo_vault {
namespace {

Status os_error(int code) { return Status::error(std::generic_category().message(code)); }

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { (void)reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; a failed close of a written file means the data may be lost.
  int reset() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Status write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Flushes the folder's entry list, so that a rename in it survives a power
// loss. Some file systems cannot sync a folder; the rename itself is already
// atomic there, so a failure is ignored on purpose.
void sync_folder(const std::filesystem::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) (void)::fsync(dir.get());
}

// Writes `contents` to a new temporary file (O_CREAT | O_EXCL, mode 0600)
// beside `path` and flushes it to disk; *temp names it. On failure nothing is
// left behind.
Status write_temporary(const std::filesystem::path& path, std::string_view contents, std::string* temp) {
  std::string name = (folder_of(path) / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.valid()) return os_error(errno);
  Status status = write_all(fd.get(), contents);
  if (status.ok() && ::fsync(fd.get()) != 0) status = os_error(errno);
  if (fd.reset() != 0 && status.ok()) status = os_error(errno);
  if (!status.ok()) {
    (void)::unlink(name.c_str());  // best effort: the failure reported is the one above
    return status;
  }
  *temp = std::move(name);
  return {};
}

}  // namespace

Status read_file(const std::filesystem::path& path, std::string* contents) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return os_error(errno);
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  *contents = std::move(data);
  return {};
}

Status write_file_durably(const std::filesystem::path& path, std::string_view contents) {
  std::string temp;
  if (Status written = write_temporary(path, contents, &temp); !written.ok()) return written;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    (void)::unlink(temp.c_str());  // best effort: the failure reported is the rename's
    return os_error(error);
  }
  sync_folder(folder_of(path));
  return {};
}

Status write_file_in_place(const std::filesystem::path& path, std::string_view contents) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return os_error(errno);
  Status status = write_all(fd.get(), contents);
  if (fd.reset() != 0 && status.ok()) status = os_error(errno);
  return status;
}

Status create_file_once(const std::filesystem::path& path, std::string_view contents, bool* created) {
  std::string temp;
  if (Status written = write_temporary(path, contents, &temp); !written.ok()) return written;
  const int linked = ::link(temp.c_str(), path.c_str());
  const int error = errno;
  (void)::unlink(temp.c_str());  // the file lives on under `path`, or was not wanted
  if (linked != 0 && error != EEXIST) return os_error(error);
  if (linked == 0) sync_folder(folder_of(path));
  *created = linked == 0;
  return {};
}

Status create_private_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  if (dir.empty() || std::filesystem::is_directory(dir, ec)) return {};
  if (const auto parent = dir.parent_path(); !parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return Status::error(ec.message());
  }
  if (::mkdir(dir.c_str(), 0700) == 0) return {};
  const int error = errno;
  // Another process may have made it meanwhile; anything else in the way is an error.
  if (error == EEXIST && std::filesystem::is_directory(dir, ec)) return {};
  return os_error(error);
}

Status move_aside(const std::filesystem::path& path, std::string_view suffix, std::filesystem::path* moved_to) {
  const std::string base = path.string() + std::string(suffix);
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path candidate = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) continue;
    if (::rename(path.c_str(), candidate.c_str()) != 0) return os_error(errno);
    sync_folder(folder_of(path));
    *moved_to = std::move(candidate);
    return {};
  }
}

}  // namespace wexo_vault
