// plugin:os: facts about the operating system.
#include <sys/utsname.h>

#include <cstdlib>
#include <string>

#include "host/plugins/plugins.h"

namespace wexo::host::plugins {
namespace {

utsname system_name() {
  utsname name{};
  uname(&name);
  return name;
}

// The user's locale as a BCP 47 tag ("en_US.UTF-8" -> "en-US"), from the
// same variables the C library consults; null when none names a language.
Result<json> locale(const Call&) {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string tag(value);
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX" || tag.empty()) return json(nullptr);
    for (char& c : tag) {
      if (c == '_') c = '-';
    }
    return json(tag);
  }
  return json(nullptr);
}

Result<json> arch(const Call&) { return json(system_name().machine); }
Result<json> os_version(const Call&) { return json(system_name().release); }
Result<json> exe_extension(const Call&) { return json(""); }
Result<json> family(const Call&) { return json("unix"); }
Result<json> os_type(const Call&) { return json("linux"); }
Result<json> platform(const Call&) { return json("linux"); }

constexpr CommandSpec kOsCommands[] = {
    {"plugin:os|arch", {}, arch},          {"plugin:os|exe_extension", {}, exe_extension},
    {"plugin:os|family", {}, family},      {"plugin:os|locale", {}, locale},
    {"plugin:os|os_type", {}, os_type},    {"plugin:os|platform", {}, platform},
    {"plugin:os|version", {}, os_version},
};

}  // namespace

Plugin os() { return {"os", kOsCommands}; }

}  // namespace wexo::host::plugins
