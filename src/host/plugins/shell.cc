// plugin:shell: opening addresses with the desktop's default handler.
#include <regex>

#include "host/opener.h"
#include "host/plugins/plugins.h"

namespace wexo::host::plugins {
namespace {

// With no configuration of its own, the shell opens only e-mail, telephone
// and web addresses.
constexpr const char* kDefaultOpenRule = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

Result<json> shell_open(const Call& call) {
  static const std::regex rule(kDefaultOpenRule);
  const std::string path = call.text("path");
  if (!std::regex_search(path, rule)) {
    return fail(std::string("The address does not match the shell's open rule ") + kDefaultOpenRule);
  }
  if (Status s = open_detached(path); !s.ok()) return std::move(s).take_error();
  return json(nullptr);
}

constexpr CommandSpec kShellCommands[] = {
    {"plugin:shell|open", {arg::text("path"), arg::opt_text("with")}, shell_open},
};

}  // namespace

Plugin shell() { return {"shell", kShellCommands}; }

}  // namespace wexo::host::plugins
