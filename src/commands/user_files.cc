/*
 * Saves the two user files, reports whether they exist, names the log folder and writes exports.
 * The user files live at fixed names under the data directory, so the page picks one by type and
 * never gives a path. Exports take a path from the page, so both export commands pass it through
 * export_allowed before write_export touches the disk.
 */
#include "commands/user_files.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "common/base64.h"
#include "config/data_dir.h"
#include "config/shown_path.h"
#include "host/app_handle.h"
#include "wexo_vault/files.h"

namespace wexo::commands::user_files {
namespace {

struct UserFile {
  std::string_view file_type;
  std::string_view file_name;
};

// Two types share "USER.md", so saving as "myinfo" replaces what was saved as "user". The names
// must match the ones check_user_files looks for.
constexpr UserFile kUserFiles[] = {
    {"user", "USER.md"},
    {"myinfo", "USER.md"},
    {"memory", "memory.md"},
};

// The data directory by its rule, formed at every call.
std::filesystem::path dir() { return config::resolve_data_dir_path(); }

// The error_code overload does not throw: a path that cannot be examined counts as absent.
bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);  // follows links: a dangling one does not count
}

// Exports go only to a path that a save dialog answered during this run.
Status export_allowed(const host::Call& call, const std::string& path) {
  if (call.app().dialog_grants().may_write(path)) return {};
  return fail("Failed to write file: not allowed: " + path + " was not chosen in a save dialog");
}

Result<json> write_export(const std::string& path, std::string_view bytes) {
  if (wexo_vault::Status written = wexo_vault::write_file_in_place(path, bytes); !written.ok()) {
    return fail("Failed to write file: " + written.message());
  }
  // The page names the file and its folder as a person reads them.
  return json{{"path", path}, {"shown_path", config::shown_path(path)}, {"status", "saved"}};
}

}  // namespace

Result<json> save_user_file(const host::Call& call) {
  const std::string file_type = call.text("file_type");
  const std::string content = call.text("content");
  const std::filesystem::path data_dir = dir();
  (void)config::create_data_dir(data_dir);  // a failure shows in the write below
  // An exact comparison against the table, so "User" finds nothing and no text from the page ever
  // becomes part of the path.
  const auto* chosen = std::find_if(std::begin(kUserFiles), std::end(kUserFiles),
                                    [&](const UserFile& f) { return f.file_type == file_type; });
  if (chosen == std::end(kUserFiles)) return fail("Unknown file type: " + file_type);
  const std::filesystem::path path = data_dir / chosen->file_name;
  if (wexo_vault::Status written = wexo_vault::write_file_durably(path, content); !written.ok()) {
    return fail(written.message());
  }
  return json{{"path", path.string()}, {"status", "saved"}};
}

Result<json> check_user_files(const host::Call&) {
  const std::filesystem::path data_dir = dir();
  return json{{"memory_md", entry_exists(data_dir / "memory.md")}, {"user_md", entry_exists(data_dir / "USER.md")}};
}

Result<json> get_log_dir(const host::Call&) {
  const std::filesystem::path logs = dir() / "logs";
  return json{{"path", logs.string()}, {"shown_path", config::shown_path(logs)}};
}

Result<json> export_file(const host::Call& call) {
  const std::string path = call.text("path");
  if (Status allowed = export_allowed(call, path); !allowed.ok()) return std::move(allowed).take_error();
  return write_export(path, call.text("content"));
}

// The path is checked first, so a refused path is reported even when the data is bad too. Decoding
// finishes before the file is opened for writing, so invalid Base64 leaves an existing file as it
// was.
Result<json> export_file_binary(const host::Call& call) {
  const std::string path = call.text("path");
  if (Status allowed = export_allowed(call, path); !allowed.ok()) return std::move(allowed).take_error();
  const Result<std::string> bytes = base64::decode(call.text("data_base64"));
  if (!bytes.ok()) return fail("Invalid base64: " + bytes.error());
  return write_export(path, *bytes);
}

}  // namespace wexo::commands::user_files
