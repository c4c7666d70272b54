#include "common/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>

namespace wexo::log {
namespace {

std::mutex sink_mutex;
Sink installed;  // guarded by sink_mutex

const char* level_name(Level level) {
  switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARN";
    case Level::Error: return "ERROR";
  }
  return "INFO";
}

std::string utc_timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
  return text;
}

void write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a log line that cannot be written is dropped: there is nowhere to report it
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// "wexo.log" in one folder, appended to and rotated by size. Used only under
// sink_mutex (the sink runs one event at a time).
class RotatingFile {
 public:
  RotatingFile(std::filesystem::path path, RotationLimits limits) : path_(std::move(path)), limits_(limits) {}
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;
  ~RotatingFile() { close(); }

  // Fails with the system's message.
  Status open() {
    close();
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return fail(std::strerror(errno));
    return {};
  }

  void append(std::string_view line) {
    if (fd_ < 0) return;
    if (full_for(line.size())) make_room(line.size());
    if (fd_ >= 0) write_fully(fd_, line);
  }

 private:
  static std::uintmax_t size_of(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
  }

  // True when `path_` still names the file this object writes: another
  // instance of the program on the same data directory may have rotated it.
  bool still_current() const {
    struct stat open_file {}, named {};
    return ::fstat(fd_, &open_file) == 0 && ::stat(path_.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
  }

  std::filesystem::path numbered(int n) const { return path_.string() + "." + std::to_string(n); }

  // A line longer than the limit still goes into an empty file.
  bool full_for(std::size_t line_bytes) const {
    const std::uintmax_t size = size_of(fd_);
    return size > 0 && size + line_bytes > limits_.max_bytes;
  }

  // A file that cannot be reopened loses the file's lines; stderr still has them.
  void make_room(std::size_t line_bytes) {
    if (still_current()) {
      rotate();
      (void)open();
      return;
    }
    (void)open();  // another instance rotated it: write to its new file, unless that is full too
    if (fd_ >= 0 && full_for(line_bytes)) {
      rotate();
      (void)open();
    }
  }

  // Renames are best effort: a failed one leaves a file to grow or be
  // replaced, never a lost current file.
  void rotate() {
    std::error_code ignored;
    if (limits_.kept <= 0) {
      std::filesystem::remove(path_, ignored);
      return;
    }
    std::filesystem::remove(numbered(limits_.kept), ignored);
    for (int n = limits_.kept - 1; n >= 1; --n) std::filesystem::rename(numbered(n), numbered(n + 1), ignored);
    std::filesystem::rename(path_, numbered(1), ignored);
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::filesystem::path path_;
  RotationLimits limits_;
  int fd_ = -1;
};

void to_stderr(std::string_view line) { write_fully(STDERR_FILENO, line); }

}  // namespace

void event(Level level, std::string_view message) {
  std::lock_guard lock(sink_mutex);
  if (installed) installed(level, message);
}

Sink set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex);
  return std::exchange(installed, std::move(sink));
}

std::string format_line(Level level, std::string_view message) {
  std::string line = utc_timestamp() + " " + level_name(level) + " ";
  line.reserve(line.size() + message.size());
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line;
}

Status log_to_stderr_and_file(const std::filesystem::path& folder, RotationLimits limits) {
  const std::filesystem::path path = folder / kLogFileName;
  auto file = std::make_shared<RotatingFile>(path, limits);
  Status opened;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    opened = fail(std::strerror(errno));
  } else {
    opened = file->open();
  }
  if (!opened) {
    set_sink([](Level level, std::string_view message) { to_stderr(format_line(level, message) + "\n"); });
    return fail("cannot open the log file " + path.string() + ": " + opened.error());
  }
  set_sink([file](Level level, std::string_view message) {
    const std::string line = format_line(level, message) + "\n";
    to_stderr(line);
    file->append(line);
  });
  return {};
}

}  // namespace wexo::log
