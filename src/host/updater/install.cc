#include "host/updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace wexo::host::updater {
namespace {

constexpr mode_t kExecutableMode = 0755;

// A file descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failing close is seen; returns its status.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The temporary file, removed when it goes unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());  // nothing more to do when this fails
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Flushes the folder's entry for the renamed file; the update is in place
// either way, so a folder that cannot be opened is not an error.
void sync_folder(const std::filesystem::path& folder) {
  const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
}

}  // namespace

Status replace_executable(const std::filesystem::path& target, std::string_view executable) {
  const auto failed = [&target](const char* step) {
    return fail("cannot install the update at " + target.string() + ": " + step + ": " + std::strerror(errno));
  };
  const std::filesystem::path folder = target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) return failed("creating a temporary file");
  TemporaryFile temporary(pattern);

  if (!write_all(fd.get(), executable)) return failed("writing");
  if (::fsync(fd.get()) != 0) return failed("flushing");
  if (::fchmod(fd.get(), kExecutableMode) != 0) return failed("setting its mode");
  if (!fd.close()) return failed("closing");
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return failed("renaming it into place");
  temporary.release();
  sync_folder(folder);
  return {};
}

}  // namespace wexo::host::updater
