// plugin:deep-link: the "wexo://" address that started the program.
#include "host/plugins/plugins.h"

namespace wexo::host::plugins {
namespace {

Result<json> get_current(const Call& call) {
  const auto address = call.app().deep_link();
  if (!address) return json(nullptr);
  return json::array({*address});
}

constexpr CommandSpec kDeepLinkCommands[] = {
    {"plugin:deep-link|get_current", {}, get_current},
};

}  // namespace

Plugin deep_link() { return {"deep-link", kDeepLinkCommands}; }

}  // namespace wexo::host::plugins
