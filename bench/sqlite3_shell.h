// The sqlite3 shell as a benchmark's yardstick: the same rows printed as
// JSON from the same database file, its output read through a pipe.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace wexo::bench {

// Runs `sql` in the shell on `db` in JSON mode (.mode json) and reads all it
// prints; answers the bytes read. Ends the program when the shell fails.
inline std::size_t sqlite3_json(const std::filesystem::path& db, const std::string& sql) {
  const std::string command = "sqlite3 -readonly -cmd '.mode json' '" + db.string() + "' \"" + sql + "\"";
  FILE* out = popen(command.c_str(), "r");
  if (!out) {
    std::perror("popen");
    std::exit(1);
  }
  static char buffer[1 << 16];
  std::size_t bytes = 0;
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) bytes += n;
  const int status = pclose(out);
  if (status != 0) {
    std::fprintf(stderr, "sqlite3 failed (status %d)\n", status);
    std::exit(1);
  }
  return bytes;
}

}  // namespace wexo::bench
