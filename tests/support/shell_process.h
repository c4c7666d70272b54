// Starting the real wexo-shell executable from a test.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace wexo::testing {

struct RunningShell {
  pid_t pid = 0;
  FILE* output = nullptr;  // the rest of its standard output
  std::string first_line;
  unsigned short port = 0;
  std::string token;
};

// Starts wexo-shell with `arguments` and `extra_env` ("NAME=value") added to
// this process's environment (replacing a variable of the same name), and reads its address line. Its standard error
// goes to `stderr_file` when one is given (created or emptied), else to this
// process's. Fails the current test when the line does not come or has the
// wrong form. `executable` replaces the built wexo-shell (a copy of it, for
// tests that change the file).
RunningShell start_shell(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_env = {},
                         const std::optional<std::filesystem::path>& stderr_file = std::nullopt,
                         const std::optional<std::filesystem::path>& executable = std::nullopt);

// Sends SIGTERM and returns the exit status (or -1 when it did not exit).
int stop_shell(RunningShell& shell);

// Invokes `command` through the shell's loopback server with the bearer token.
json invoke_shell(const RunningShell& shell, const std::string& command, const json& args = json::object());

}  // namespace wexo::testing
