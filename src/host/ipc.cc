#include "host/ipc.h"

#include <exception>

#include "host/free_memory.h"

namespace wexo::host {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Plugin commands carry their full name ("plugin:dialog|open").
const CommandSpec* find_plugin_command(const AppHandle& app, std::string_view name) {
  for (const Plugin& plugin : app.plugins()) {
    for (const CommandSpec& spec : plugin.commands) {
      if (spec.name == name) return &spec;
    }
  }
  return nullptr;
}

Result<json> run_handler(const AppHandle& app, const CommandSpec& command, const json& args) {
  if (Status read = read_args(command, args); !read.ok()) return std::move(read).take_error();
  try {
    return command.handler(Call(app, args));
  } catch (const std::exception& e) {
    // Handlers report failures as values; an exception here is a defect, and
    // the page still gets one answer.
    return fail(std::string("internal error in ") + std::string(command.name) + ": " + e.what());
  }
}

}  // namespace

void run_command(const AppHandle& app, const CommandSpec& command, Invocation invocation) {
  if (command.dispatch == Dispatch::Inline) {
    invocation.responder.answer(run_handler(app, command, invocation.args));
    return;
  }
  // The task owns the invocation; `command` is static table data.
  auto task = [app, &command, inv = std::make_shared<Invocation>(std::move(invocation))] {
    inv->responder.answer(run_handler(app, command, inv->args));
    // After the answer, so that no one waits for it.
    give_back_free_memory();
  };
  if (command.dispatch == Dispatch::Serial) {
    app.runtime().spawn_serial(std::move(task));
  } else {
    app.runtime().spawn(std::move(task));
  }
}

void invoke(const AppHandle& app, Invocation invocation) {
  const std::string_view name = invocation.command;
  if (name.starts_with(kPluginPrefix)) {
    if (!app.context().capability.allows(name, app.window_label())) {
      invocation.responder.reject(acl_refusal(name));
      return;
    }
    const CommandSpec* spec = find_plugin_command(app, name);
    if (!spec) {
      invocation.responder.reject("Command " + std::string(name) + " is allowed but not provided by this host");
      return;
    }
    run_command(app, *spec, std::move(invocation));
    return;
  }
  if (app.commands() && app.commands()(app, invocation)) return;
  invocation.responder.reject("Command " + invocation.command + " not found");
}

}  // namespace wexo::host
