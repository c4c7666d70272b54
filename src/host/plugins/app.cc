// plugin:app: what the page may ask about the application.
#include "host/plugins/plugins.h"

namespace wexo::host::plugins {
namespace {

Result<json> app_version(const Call& call) { return json(call.app().context().package.version); }
Result<json> name(const Call& call) { return json(call.app().context().package.name); }
Result<json> identifier(const Call& call) { return json(call.app().context().config.identifier); }

// The program runs unpackaged from its build folder: there is no bundle.
Result<json> bundle_type(const Call&) { return json(nullptr); }

// The host ships with the application, so it has the application's version.
Result<json> framework_version(const Call& call) { return json(call.app().context().package.version); }

constexpr CommandSpec kAppCommands[] = {
    {"plugin:app|version", {}, app_version},
    {"plugin:app|name", {}, name},
    {"plugin:app|identifier", {}, identifier},
    {"plugin:app|bundle_type", {}, bundle_type},
    {"plugin:app|framework_version", {}, framework_version},
};

}  // namespace

Plugin app() { return {"app", kAppCommands}; }

}  // namespace wexo::host::plugins
