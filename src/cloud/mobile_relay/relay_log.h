// "relay_debug.log": the relay's own diagnostic lines, which the mobile
// diagnostics command counts.
//
// Each line is "[HH:MM:SS] message\n" in local time; the start-up task adds
// one line of its own per start. Above kRelayLogCutBytes the file is cut to
// its newer half before the next line goes in. Every line, the start-up
// line included, is written by one serial writer on the runtime's blocking
// pool, so lines keep their call order and a cut never splits one. The file
// is created owner-only (0600).
//
// No line may carry a token, transaction text or a balance: callers log
// sizes and ids.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/runtime.h"

namespace wexo::cloud::mobile_relay {

inline constexpr std::string_view kRelayLogFile = "relay_debug.log";
inline constexpr std::size_t kRelayLogCutBytes = 512 * 1024;

// The data directory's "relay_debug.log".
std::filesystem::path relay_log_path();

// Emits "[HH:MM:SS] message" as a debug log event and hands the line to the
// serial writer; returns at once and never fails (a line may be lost).
void relay_log(host::Runtime& runtime, std::string_view message);

// Hands `line` (complete, with its line feed) to the serial writer for
// `file`; returns at once.
void append_relay_log_line(host::Runtime& runtime, std::string line,
                           std::filesystem::path file = relay_log_path());

// What the writer does on its thread: cuts `file` when it is larger than
// kRelayLogCutBytes, then appends `line`. File errors are ignored.
void write_relay_log_line(const std::filesystem::path& file, std::string_view line);

// The newer part of `text` that a cut keeps: everything after the first line
// feed at or after the middle byte, or, without one, from the first UTF-8
// character boundary at or after the middle.
std::string_view kept_after_cut(std::string_view text);

// The lines of `text`: split at each "\n", a "\r" before it dropped, no
// empty last line after a final line feed.
std::vector<std::string_view> log_lines(std::string_view text);

// The number of lines of the last 30 lines of `text` joined by line feeds
// (0 to 30).
std::size_t last_lines_count(std::string_view text);

}  // namespace wexo::cloud::mobile_relay
