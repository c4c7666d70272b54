/*
 * Appends relay lines to a size-limited log file and counts its recent lines. A message takes the
 * path relay_log, append_relay_log_line, write_relay_log_line: the first stamps it and emits it as
 * a debug event, the second queues it on the serial task, the third trims the file and then
 * appends. The cut, the splitting and the counting work on plain text, so they need no file.
 */
#include "cloud/mobile_relay/relay_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "common/calendar.h"
#include "common/log.h"
#include "config/data_dir.h"

namespace wexo::cloud::mobile_relay {
namespace {

constexpr std::size_t kDiagnosticLines = 30;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void cut_if_large(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // A file of exactly 524288 bytes is left whole. A file that does not exist yet sets `ec` and
  // also returns here; the later open creates it.
  if (ec || size <= kRelayLogCutBytes) return;
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;  // a failed read skips the cut
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  const std::string kept(kept_after_cut(text));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << kept;  // a failed cut still lets the line be appended
}

}  // namespace

std::filesystem::path relay_log_path() { return config::data_dir() / kRelayLogFile; }

std::string_view kept_after_cut(std::string_view text) {
  // "ab\ncd\nef\n" has 9 bytes, so the middle is 4, the next feed is at 5 and "ef\n" is kept. If
  // that feed is the last byte, nothing is kept.
  const std::size_t middle = text.size() / 2;
  if (const std::size_t feed = text.find('\n', middle); feed != std::string_view::npos) {
    return text.substr(feed + 1);
  }
  std::size_t start = middle;
  while (start < text.size() && is_continuation_byte(text[start])) ++start;
  return text.substr(start);
}

std::vector<std::string_view> log_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    std::string_view line = text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (feed == std::string_view::npos) break;
    // After a final feed `start` equals the size, which ends the loop without an empty line;
    // "a\n\nb" still gives "a", "" and "b".
    start = feed + 1;
  }
  return lines;
}

std::size_t last_lines_count(std::string_view text) {
  // Counted as the diagnostics show them: the last lines joined by line
  // feeds, then split again (a lone empty last line then counts for none).
  const std::vector<std::string_view> lines = log_lines(text);
  // For "a\n\n" the lines are "a" and ""; joined they are "a\n", which splits into one line, so
  // the count is 1.
  std::string joined;
  const std::size_t first = lines.size() > kDiagnosticLines ? lines.size() - kDiagnosticLines : 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) joined += '\n';
    joined += lines[i];
  }
  return log_lines(joined).size();
}

void write_relay_log_line(const std::filesystem::path& file, std::string_view line) {
  cut_if_large(file);
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return;  // the line is lost
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the rest is tried again; an error midway leaves a
  // partial line.
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void append_relay_log_line(host::Runtime& runtime, std::string line, std::filesystem::path file) {
  runtime.spawn_serial([line = std::move(line), file = std::move(file)] { write_relay_log_line(file, line); });
}

void relay_log(host::Runtime& runtime, std::string_view message) {
  std::string line = "[" + local_time_now("%H:%M:%S") + "] " + std::string(message);
  log::event(log::Level::Debug, line);
  line += '\n';
  append_relay_log_line(runtime, std::move(line));
}

}  // namespace wexo::cloud::mobile_relay
