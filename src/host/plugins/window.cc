// plugin:window: the main window's title.
#include "host/plugins/plugins.h"

namespace wexo::host::plugins {
namespace {

// The title goes through the app handle, which `title` also asks, rather than to the native window
// directly. Neither command reads `label`: both act on the one title the handle offers.
Result<json> set_title(const Call& call) {
  call.app().set_window_title(call.text("value"));
  return json(nullptr);
}

Result<json> title(const Call& call) { return json(call.app().window_title()); }

constexpr CommandSpec kWindowCommands[] = {
    {"plugin:window|set_title", {arg::opt_text("label"), arg::text("value")}, set_title},
    {"plugin:window|title", {arg::opt_text("label")}, title},
};

}  // namespace

Plugin window() { return {"window", kWindowCommands}; }

}  // namespace wexo::host::plugins
