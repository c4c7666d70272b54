// wexo-shell: the executable's entry point.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/app_context.h"
#include "host/builder.h"
#include "host/free_memory.h"
#include "host/plugins/plugins.h"
#include "host/thread.h"
#include "main/cloud_option.h"
#include "main/command_table.h"
#include "main/process_start.h"
#include "main/setup.h"

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr int kFatalExit = 101;
constexpr int kUsageExit = 2;

// Builds the application context on a thread of its own with an 8 MiB stack.
wexo::host::ApplicationContext build_context_or_exit() {
  std::optional<wexo::Result<wexo::host::ApplicationContext>> built;
  wexo::Status started = wexo::host::run_on_thread_with_stack(
      kContextStackBytes, [&built] { built.emplace(wexo::host::build_application_context()); });
  if (!started.ok()) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", started.error().c_str());
    std::exit(kFatalExit);
  }
  if (!built || !built->ok()) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n",
                 built ? built->error().c_str() : "no result");
    std::exit(kFatalExit);
  }
  return std::move(*built).value();
}

}  // namespace

int main(int argc, char** argv) {
  // First, before any thread starts.
  wexo::host::configure_malloc();
  namespace plugins = wexo::host::plugins;

  // Before prepare_process(), which reads the settings.
  const wexo::Result<bool> cloud_given = wexo::apply_cloud_option(std::vector<std::string>(argv, argv + argc));
  if (!cloud_given) {
    std::fprintf(stderr, "wexo-shell: %s\n", cloud_given.error().c_str());
    return kUsageExit;
  }

  const wexo::FileLock data_dir_claim = wexo::prepare_process();  // held until the process ends
  if (*cloud_given) wexo::log_cloud_addresses();

  wexo::host::Builder builder(argc, argv);
  // Plugins in their registration order: deep links, dialogs, file system,
  // operating system, shell, updater, process.
  builder.plugin(plugins::deep_link())
      .plugin(plugins::dialog())
      .plugin(plugins::fs())
      .plugin(plugins::os())
      .plugin(plugins::shell())
      .plugin(plugins::updater())
      .plugin(plugins::process());
  builder.setup(wexo::setup);
  builder.invoke_handler(wexo::dispatch_command);

  wexo::host::ApplicationContext context = build_context_or_exit();

  wexo::Result<int> status = builder.run(std::move(context));
  if (!status.ok()) {
    std::fprintf(stderr, "error while running Wexo desktop shell: %s\n", status.error().c_str());
    return kFatalExit;
  }
  return *status;
}
