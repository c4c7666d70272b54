// plugin:dialog: choosing files to open and places to save.
//
// With a window, the native dialogs ask the user. In a browser the page
// picks files itself and uploads them (see uploads.h); a save then answers a
// new path in the downloads folder. Every path a dialog answers is recorded,
// so that the commands reading or writing the page's files accept it.
#include <system_error>

#include "host/plugins/plugins.h"
#include "host/uploads.h"

namespace wexo::host::plugins {
namespace {

FileDialogOptions read_options(const Call& call) {
  const json options = call.opt_value("options").value_or(json::object());
  FileDialogOptions out;
  if (!options.is_object()) return out;
  out.title = options.value("title", "");
  out.default_path = options.value("defaultPath", "");
  out.multiple = options.value("multiple", false);
  out.directory = options.value("directory", false);
  if (const auto filters = options.find("filters"); filters != options.end() && filters->is_array()) {
    for (const json& f : *filters) {
      if (!f.is_object()) continue;
      FileFilter filter{f.value("name", ""), {}};
      for (const json& e : f.value("extensions", json::array())) {
        if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
      }
      out.filters.push_back(std::move(filter));
    }
  }
  return out;
}

constexpr const char* kNoNativeDialog =
    "This page runs in a browser, where the page itself shows this dialog; the host has no native dialog";

Result<json> dialog_open(const Call& call) {
  const NativeWindow& window = call.app().native_window();
  if (!window.open_dialog) return fail(kNoNativeDialog);
  const FileDialogOptions options = read_options(call);
  const std::vector<std::string> paths = window.open_dialog(options);
  for (const auto& path : paths) call.app().dialog_grants().grant_read(path);
  if (paths.empty()) return json(nullptr);
  if (options.multiple) return json(paths);
  return json(paths.front());
}

Result<json> save(const Call& call) {
  const FileDialogOptions options = read_options(call);
  const NativeWindow& window = call.app().native_window();
  std::optional<std::string> path;
  if (window.save_dialog) {
    path = window.save_dialog(options);
  } else {
    const auto dir = downloads_dir();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    path = unique_path_in(dir, options.default_path.empty() ? "download" : options.default_path).string();
  }
  if (!path) return json(nullptr);
  call.app().dialog_grants().grant_write(*path);
  return json(*path);
}

Result<json> message(const Call& call) {
  const NativeWindow& window = call.app().native_window();
  if (!window.message_dialog) return fail(kNoNativeDialog);
  window.message_dialog(MessageDialogOptions{
      .title = call.opt_text("title").value_or(""),
      .message = call.text("message"),
      .kind = call.opt_text("kind").value_or("info"),
  });
  return json("Ok");
}

constexpr CommandSpec kDialogCommands[] = {
    {"plugin:dialog|open", {arg::opt_value("options")}, dialog_open},
    {"plugin:dialog|save", {arg::opt_value("options")}, save},
    {"plugin:dialog|message", {arg::text("message"), arg::opt_text("title"), arg::opt_text("kind")}, message},
};

}  // namespace

Plugin dialog() { return {"dialog", kDialogCommands}; }

}  // namespace wexo::host::plugins
