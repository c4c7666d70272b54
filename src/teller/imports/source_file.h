// The file that a person brings to the import: which files may be read, whether
// they are text, and their lines, read in pieces so that a file of any size
// takes the same memory.
//
// Each object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace wexo::teller::imports {

// The longest line (or record over several lines) the import reads: 4 MiB,
// a hundred times a wide bank statement's line. It bounds the memory one
// record takes; files have no size limit.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{4} << 20;

// The text of a refused file that holds no text.
inline constexpr const char* kNotTextError = "This file is not a CSV text file";

// A regular file opened for reading.
class ImportFile {
 public:
  // Opens `path` through its canonical path (every symbolic link followed),
  // without waiting on a pipe or device. Refuses a file inside `data_dir`
  // (resolved the same way) with "Cannot import a file from Wexo's data
  // directory"; fails with "Failed to read file: " and the system's message
  // when the path cannot be resolved or opened, or with "Failed to read
  // file: Not a regular file" for a pipe, device or socket.
  static Result<ImportFile> open(const std::filesystem::path& path, const std::filesystem::path& data_dir);

  ImportFile(ImportFile&& other) noexcept;
  ImportFile& operator=(ImportFile&&) = delete;
  ~ImportFile();

  // Up to `size` bytes from the current offset into `buffer`; 0 at the end.
  // Fails with "Failed to read file: " and the system's message.
  Result<std::size_t> read(char* buffer, std::size_t size);

  // Back to the first byte. Fails like read.
  Status rewind();

 private:
  explicit ImportFile(int fd) : fd_(fd) {}
  int fd_;
};

// What a first pass over the bytes found.
struct TextCheck {
  bool utf8 = true;         // the whole file (after a UTF-8 byte order mark) is valid UTF-8
  std::int64_t lines = 0;   // line feeds, plus one for text after the last
};

// Reads the whole file once from its start. Fails with kNotTextError when it
// holds a byte no CSV text holds (NUL, or a control character other than
// tab, line feed, vertical tab, form feed, carriage return and the end-of-file
// mark 0x1A), or with read's texts.
Result<TextCheck> check_text(ImportFile& file);

// The file's lines as UTF-8 text, from its current offset: a line ends at a
// line feed with one carriage return before it dropped, and text after the
// last line feed is a last line. A leading UTF-8 byte order mark is dropped;
// a file that is not UTF-8 is read as ISO-8859-1.
class LineReader {
 public:
  LineReader(ImportFile& file, bool utf8) : file_(file), utf8_(utf8) {}

  // The next line into `line`; false at the end or on a failure (see
  // status()).
  bool next(std::string& line);

  // Ok, or why reading stopped: read's texts, or "Line N of the file is
  // longer than 4 MiB" (N counted from 1).
  const Status& status() const { return status_; }

 private:
  bool fill();

  ImportFile& file_;
  bool utf8_;
  bool at_start_ = true;
  bool at_end_ = false;
  std::int64_t line_no_ = 0;
  std::string buffer_;
  std::size_t offset_ = 0;  // the first byte of `buffer_` not yet handed out
  Status status_;
};

}  // namespace wexo::teller::imports
