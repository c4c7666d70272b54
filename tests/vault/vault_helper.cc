// vault_helper: a second process for the vault tests. It starts the vault the
// way the program does (vault::init() on the data directory of its HOME) and
// then does one thing:
//   init                  nothing more (the start-up migration runs)
//   set KEY VALUE         sets one entry
//   dump                  prints every entry as one JSON object
//   set-counter N         sets "counter" to counter_value(N)
//   write-loop            prints "loaded N" for the counter it finds (-1 when
//                         there is none or it is not a counter value), then
//                         sets it to N+1, N+2, ... forever, printing "saved M"
//                         after each save
//   setting NAME          prints the setting as JSON ("null" when missing)
//   data-dir              prints the data directory
// Log events go to standard error as bare messages, one a line.
// Exits 0 on success, 1 with the error on standard error otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/log.h"
#include "config/data_dir.h"
#include "config/settings.h"
#include "vault/vault.h"
#include "vault_contents.h"

namespace {

using wexo::json;

int failed(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

int dump() {
  const auto keys = wexo::vault::list("");
  if (!keys.ok()) return failed(keys.error());
  json entries = json::object();
  for (const std::string& key : *keys) {
    const auto value = wexo::vault::get(key);
    if (!value.ok()) return failed(value.error());
    entries[key] = value->value_or("");
  }
  std::printf("%s\n", entries.dump().c_str());
  return 0;
}

int set_counter(long n) {
  const auto saved = wexo::vault::set("counter", wexo::testing::counter_value(n));
  return saved.ok() ? 0 : failed(saved.error());
}

int write_loop() {
  const auto loaded = wexo::vault::get("counter");
  if (!loaded.ok()) return failed(loaded.error());
  const long first = wexo::testing::counter_of(loaded->value_or("")).value_or(-1);
  std::printf("loaded %ld\n", first);
  std::fflush(stdout);
  for (long n = first + 1;; ++n) {
    if (const int status = set_counter(n); status != 0) return status;
    std::printf("saved %ld\n", n);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  wexo::log::set_sink([](wexo::log::Level, std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  });
  if (argc < 2) return failed("usage: vault_helper COMMAND [ARGS]");
  const std::string_view command = argv[1];
  if (command == "setting" && argc == 3) {
    const auto value = wexo::config::setting(argv[2]);
    std::printf("%s\n", value ? value->dump().c_str() : "null");
    return 0;
  }
  if (command == "data-dir") {
    std::printf("%s\n", wexo::config::data_dir().c_str());
    return 0;
  }
  wexo::vault::init();
  if (command == "init") return 0;
  if (command == "set" && argc == 4) {
    const auto saved = wexo::vault::set(argv[2], argv[3]);
    return saved.ok() ? 0 : failed(saved.error());
  }
  if (command == "dump") return dump();
  if (command == "set-counter" && argc == 3) return set_counter(std::strtol(argv[2], nullptr, 10));
  if (command == "write-loop") return write_loop();
  return failed("unknown command");
}
