// Diagnostic events: a level and a message that begins with a bracketed
// component tag ("[TellerCache] ...", "[UserData] ...").
//
// Events go to the installed sink; without one they are discarded. The
// program installs log_to_stderr_and_file() at start; tests install their
// own to check the texts. Thread-safe: events may come from any thread, and
// the sink is called under a lock, one event at a time.
//
// No message may carry a secret, a token or the text of a transaction: the
// sink writes what it is given, to a file that outlives the process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::log {

enum class Level { Debug, Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view message)>;

// Hands one event to the installed sink; does nothing without one.
void event(Level level, std::string_view message);

inline void info(std::string_view message) { event(Level::Info, message); }
inline void warn(std::string_view message) { event(Level::Warning, message); }
inline void error(std::string_view message) { event(Level::Error, message); }

// Installs `sink` (an empty function removes it) and returns the previous one.
Sink set_sink(Sink sink);

// The file sink's name and rotation.
inline constexpr std::string_view kLogFileName = "wexo.log";
struct RotationLimits {
  std::uintmax_t max_bytes = 5 * 1024 * 1024;  // a file is rotated before a line would take it past this
  int kept = 3;                                // rotated files kept: "wexo.log.1" (newest) ... "wexo.log.3"
};

// One event as the sink writes it: "2025-01-31T09:15:02.041Z WARN [Tag] text",
// in UTC, with any line break of `message` turned into a space so that one
// event stays one line. No trailing newline.
std::string format_line(Level level, std::string_view message);

// Installs the program's sink: each event as one format_line() on standard
// error and appended to `folder`/"wexo.log" (created with mode 0600; the
// folder is created with mode 0700 when missing). Before a line would take
// the file past `limits.max_bytes`, "wexo.log.N" becomes "wexo.log.N+1" (the
// oldest beyond `limits.kept` is removed), "wexo.log" becomes "wexo.log.1"
// and a new file starts; a file that another process has rotated meanwhile is
// reopened instead. Fails, after installing a sink for standard error alone,
// with "cannot open the log file PATH: " and the system's message. A line
// that cannot be written to the file is lost there (the sink cannot report
// its own failure) but still reaches standard error.
Status log_to_stderr_and_file(const std::filesystem::path& folder, RotationLimits limits = {});

}  // namespace wexo::log
