// plugin:process: ending or restarting the program.
#include "host/plugins/plugins.h"

namespace wexo::host::plugins {
namespace {

// A call without `code` ends the program with status 0. The cast narrows to int, matching the
// opt_i32 declared for `code` in the table below.
Result<json> exit(const Call& call) {
  const int code = static_cast<int>(call.opt_integer("code").value_or(0));
  call.app().process().exit(code);
  return json(nullptr);
}

Result<json> restart(const Call& call) {
  call.app().process().restart();
  return json(nullptr);
}

constexpr CommandSpec kProcessCommands[] = {
    {"plugin:process|exit", {arg::opt_i32("code")}, exit},
    {"plugin:process|restart", {}, restart},
};

}  // namespace

Plugin process() { return {"process", kProcessCommands}; }

}  // namespace wexo::host::plugins
