// plugin:fs: reading the files that the user chose in an open dialog.
//
// The capability grants the page no folder of its own, so a path is readable
// only when an open dialog (or the page's upload in a browser) answered it
// during this run.
#include <fstream>
#include <sstream>

#include "host/plugins/plugins.h"

namespace wexo::host::plugins {
namespace {

Result<std::string> read_granted(const Call& call) {
  const std::string path = call.text("path");
  if (!call.app().dialog_grants().may_read(path)) {
    return fail(read_not_granted(path));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Cannot read \"" + path + "\"");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The file's bytes as a JSON array of numbers.
Result<json> read_file(const Call& call) {
  auto bytes = read_granted(call);
  if (!bytes.ok()) return std::move(bytes).take_error();
  json out = json::array();
  for (unsigned char b : *bytes) out.push_back(b);
  return out;
}

Result<json> read_text_file(const Call& call) {
  auto bytes = read_granted(call);
  if (!bytes.ok()) return std::move(bytes).take_error();
  return json(std::move(bytes).value());
}

Result<json> exists(const Call& call) {
  const std::string path = call.text("path");
  if (!call.app().dialog_grants().may_read(path)) {
    return fail("Looking at \"" + path + "\" is not allowed: only files chosen in an open dialog can be read");
  }
  std::error_code ignored;
  return json(std::filesystem::exists(path, ignored));
}

constexpr CommandSpec kFsCommands[] = {
    {"plugin:fs|read_file", {arg::text("path"), arg::opt_value("options")}, read_file},
    {"plugin:fs|read_text_file", {arg::text("path"), arg::opt_value("options")}, read_text_file},
    {"plugin:fs|exists", {arg::text("path"), arg::opt_value("options")}, exists},
};

}  // namespace

Plugin fs() { return {"fs", kFsCommands}; }

}  // namespace wexo::host::plugins
