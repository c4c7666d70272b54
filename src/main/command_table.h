// The command table: every command the page may invoke by name.
//
// Assembled at compile time from the lists that each command family keeps
// beside its code; a name that appears twice fails the build. Names match
// exactly and case-sensitively, with no lookup structure built at run time.
#pragma once

#include <span>
#include <string_view>

#include "host/app_handle.h"
#include "host/call.h"

namespace wexo {

std::span<const host::CommandSpec> command_table();

// The command named exactly `name`, or nullptr.
const host::CommandSpec* find_command(std::string_view name);

// The host's command handler: runs a known command (inline, or as a task on
// the worker pool) and returns true; returns false for an unknown name.
bool dispatch_command(const host::AppHandle& app, host::Invocation& invocation);

}  // namespace wexo
