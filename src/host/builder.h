// Assembling and running the application: the host's entry.
//
// The builder collects plugins (in registration order), the setup hook and
// the program's command handler, then `run` starts everything: the runtime,
// the loopback server, the setup hook on the calling thread, and serving.
// Without a window, the page's address is printed as one line:
//   Wexo is running at http://127.0.0.1:PORT/?token=TOKEN
// and the program serves until SIGINT, SIGTERM or the page asks it to exit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/app_handle.h"

namespace wexo::host {

class Builder {
 public:
  // Reads the command line: "--headless" and a deep-link address of the
  // application's scheme.
  Builder(int argc, char** argv);

  Builder& plugin(Plugin plugin);
  // The hook runs once on the calling thread before serving; its failure
  // ends run() with that error.
  Builder& setup(std::function<Status(const AppHandle&)> hook);
  Builder& invoke_handler(CommandHandler handler);

  // Runs until the application quits and returns the process's exit status.
  // Fails when the application cannot start (for example, no port to bind).
  Result<int> run(ApplicationContext context);

 private:
  std::vector<std::string> arguments_;
  std::vector<Plugin> plugins_;
  std::function<Status(const AppHandle&)> setup_;
  CommandHandler commands_;
};

// The deep-link address among `arguments` ("wexo://..." for scheme "wexo").
std::optional<std::string> find_deep_link(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& schemes);

}  // namespace wexo::host
