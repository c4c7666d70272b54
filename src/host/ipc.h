// Routing one invocation from the page.
//
// A name that begins with "plugin:" is a host or plugin command: it must pass
// the main window's capability, then runs on the worker pool. Every other
// name goes to the program's command table; a name it does not know is
// rejected with "Command NAME not found". Exactly one answer goes through the
// invocation's responder, possibly after this returns.
#pragma once

#include "host/app_handle.h"

namespace wexo::host {

void invoke(const AppHandle& app, Invocation invocation);

// Runs `command` where its dispatch says (at once, as a task, or serially on
// the blocking pool): reads its arguments, calls its handler and answers. Shared by the command table and
// the plugins, so that both follow the same argument and result rules.
void run_command(const AppHandle& app, const CommandSpec& command, Invocation invocation);

}  // namespace wexo::host
