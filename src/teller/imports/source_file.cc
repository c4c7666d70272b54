/*
 * Opens a regular file, checks that its bytes are text and hands out its lines as UTF-8.
 * ImportFile owns the descriptor; check_text reads from the first byte to the end, decides whether
 * the bytes are UTF-8 and rewinds, so that a LineReader can then start at the first byte with that
 * answer. Both move the descriptor's single offset, so the check must be over before the lines are
 * read. LineReader appends chunks to a buffer and cuts lines out of it; a failure stays in its
 * status and ends the reading.
 */
#include "teller/imports/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/utf8.h"
#include "teller/imports/csv_reader.h"

namespace wexo::teller::imports {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Error read_failure(const std::string& message) { return fail("Failed to read file: " + message); }
Error read_failure_of(int error) { return read_failure(std::strerror(error)); }

// True when `path` is `dir` or lies below it; both already resolved.
bool lies_within(const fs::path& path, const fs::path& dir) {
  // Compares whole path parts, not characters: "/home/wexo2/a.csv" is not below "/home/wexo",
  // because the part "wexo2" differs from "wexo".
  auto in_path = path.begin();
  for (const fs::path& part : dir) {
    if (part.empty()) continue;  // the empty last part of a path that ends in "/"
    if (in_path == path.end() || *in_path != part) return false;
    ++in_path;
  }
  return true;
}

// The control characters a text file may hold: tab, line feed, vertical
// tab, form feed, carriage return and the old end-of-file mark.
constexpr std::array<bool, 32> kTextControls = [] {
  std::array<bool, 32> allowed{};
  for (const int c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1A}) allowed[static_cast<std::size_t>(c)] = true;
  return allowed;
}();

// Bytes from 0x20 up pass, those above 0x7F too, so ISO-8859-1 text is accepted. Without the cast
// to unsigned, a byte such as 0xE9 could be negative, pass the range test and index the table out
// of bounds.
bool holds_no_text_byte(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && !kTextControls[byte]) return true;
  }
  return false;
}

// The length of `bytes` without a UTF-8 sequence that its end cuts off.
std::size_t without_cut_sequence(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // The lead byte tells how long its sequence should be. For "ab" and then E2 82, the loop skips
    // 82 and finds E2 at `back` 2: three bytes are needed and two are there, so 4 - 2 = 2 bytes
    // remain. With AC added the sequence is complete and the full size is returned.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  // Three continuation bytes at the end belong to a complete four-byte sequence or to invalid
  // text; neither is cut off, so the validity check gets them all.
  return size;
}

// Reads until `size` bytes or the end.
Result<std::size_t> read_full(ImportFile& file, char* buffer, std::size_t size) {
  std::size_t got = 0;
  // One read may give fewer bytes than asked for. Looping until 0 means that a result below `size`
  // marks the end of the file.
  while (got < size) {
    auto n = file.read(buffer + got, size - got);
    if (!n) return std::move(n).take_error();
    if (*n == 0) break;
    got += *n;
  }
  return got;
}

}  // namespace

Result<ImportFile> ImportFile::open(const fs::path& path, const fs::path& data_dir) {
  std::error_code error;
  // This resolved path is the one both compared and opened, so a link elsewhere that points into
  // the data directory is refused too.
  const fs::path resolved = fs::canonical(path, error);
  if (error) return read_failure(error.message());
  // The data directory may not exist yet; its existing part is resolved.
  const fs::path resolved_dir = fs::weakly_canonical(data_dir, error);
  if (!error && lies_within(resolved, resolved_dir)) return fail("Cannot import a file from Wexo's data directory");

  // Not blocking: opening a pipe for reading would wait for a writer.
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return read_failure_of(errno);
  // From here `file` owns the descriptor, and the early returns below close it.
  ImportFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return read_failure_of(errno);
  // Opening a directory for reading succeeds, so it has to be told apart here; it gets the
  // system's own message.
  if (S_ISDIR(info.st_mode)) return read_failure_of(EISDIR);
  if (!S_ISREG(info.st_mode)) return read_failure("Not a regular file");
  return file;
}

// The source is left with -1, which the destructor skips, so the descriptor is closed once.
ImportFile::ImportFile(ImportFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ImportFile::~ImportFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> ImportFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A signal can interrupt the call before it has read anything; that is no failure, and the
    // read is tried again.
    if (errno != EINTR) return read_failure_of(errno);
  }
}

Status ImportFile::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) < 0) return read_failure_of(errno);
  return {};
}

Result<TextCheck> check_text(ImportFile& file) {
  if (Status rewound = file.rewind(); !rewound) return std::move(rewound).take_error();
  TextCheck check;
  std::string chunk(kChunkBytes, '\0');
  std::string carried;  // a UTF-8 sequence that the last chunk cut off
  bool first = true;
  // Starting as a line feed makes an empty file, or one with just a byte order mark, count 0
  // lines.
  char last = '\n';
  for (;;) {
    auto got = read_full(file, chunk.data(), chunk.size());
    if (!got) return std::move(got).take_error();
    std::string_view bytes(chunk.data(), *got);
    if (bytes.empty()) break;
    if (first && bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    first = false;
    if (holds_no_text_byte(bytes)) return fail(kNotTextError);
    for (const char c : bytes) check.lines += c == '\n' ? 1 : 0;
    if (!bytes.empty()) last = bytes.back();
    // Once a sequence has proved invalid the answer stays false and no more bytes are collected,
    // but control characters and line feeds are still looked for to the end.
    if (check.utf8) {
      carried.append(bytes);
      // Only whole sequences are judged now; at most three bytes stay in `carried` and are joined
      // with the next chunk.
      const std::size_t whole = without_cut_sequence(carried);
      check.utf8 = is_valid_utf8(std::string_view(carried).substr(0, whole));
      carried.erase(0, whole);
    }
  }
  // A sequence still waiting for its rest at the end of the file is incomplete, so the file is not
  // UTF-8.
  if (!carried.empty()) check.utf8 = false;
  // "a\nb" has one line feed and counts 2 lines; "a\nb\n" has two and also counts 2.
  if (last != '\n') ++check.lines;
  if (Status rewound = file.rewind(); !rewound) return std::move(rewound).take_error();
  return check;
}

// Drops the bytes already handed out, moves the rest to the front and appends up to one chunk.
// False means a read failure; the end of the file gives true with `at_end_` set.
bool LineReader::fill() {
  buffer_.erase(0, offset_);
  offset_ = 0;
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + kChunkBytes);
  auto got = read_full(file_, buffer_.data() + kept, kChunkBytes);
  if (!got) {
    status_ = std::move(got).take_error();
    buffer_.resize(kept);
    return false;
  }
  buffer_.resize(kept + *got);
  if (*got == 0) at_end_ = true;
  if (at_start_ && std::string_view(buffer_).starts_with(kByteOrderMark)) buffer_.erase(0, kByteOrderMark.size());
  if (buffer_.size() >= kByteOrderMark.size() || at_end_) at_start_ = false;
  return true;
}

bool LineReader::next(std::string& line) {
  if (!status_) return false;
  std::size_t end = buffer_.find('\n', offset_);
  while (end == std::string::npos && !at_end_) {
    if (buffer_.size() - offset_ > kMaxRecordBytes) {
      status_ = fail("Line " + std::to_string(line_no_ + 1) + " of the file is longer than 4 MiB");
      return false;
    }
    // The bytes so far hold no line feed, and fill moves them to the front of the buffer, so the
    // search goes on behind them instead of starting over.
    const std::size_t searched = buffer_.size() - offset_;
    if (!fill()) return false;
    end = buffer_.find('\n', searched);
  }
  if (end == std::string::npos) {
    if (offset_ >= buffer_.size()) return false;  // a final line feed starts no line
    end = buffer_.size();
  }
  // The test in the loop misses a line whose end arrives with the last chunk: with 4 MiB buffered
  // it still reads on, and a line feed found at 4.5 MiB is caught here.
  if (end - offset_ > kMaxRecordBytes) {
    status_ = fail("Line " + std::to_string(line_no_ + 1) + " of the file is longer than 4 MiB");
    return false;
  }
  std::string_view bytes(buffer_.data() + offset_, end - offset_);
  if (bytes.ends_with('\r')) bytes.remove_suffix(1);
  // After a last line without a line feed this is one past the buffer's size, which is why the end
  // test above uses >=.
  offset_ = end + 1;
  ++line_no_;
  if (!utf8_) {
    line = latin1_to_utf8(bytes);
  } else if (is_valid_utf8(bytes)) {
    line.assign(bytes);
  } else {
    line = to_valid_utf8(bytes);  // the file changed since its check
  }
  return true;
}

}  // namespace wexo::teller::imports
