/*
 * Picks the data folder from the environment, creates it and keeps both outcomes for the rest of
 * the process. The two accessors share one function-local static, so whichever runs first does the
 * work, and a failed creation is not tried again.
 */
#include "config/data_dir.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "common/utf8.h"
#include "wexo_vault/files.h"

namespace wexo::config {
namespace {

std::optional<std::string> unicode_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  // Copied, because a later change to the environment may overwrite what getenv points to.
  return std::string(value);
}

}  // namespace

std::filesystem::path resolve_data_dir_path() {
  std::string base = ".";
  if (auto profile = unicode_variable("USERPROFILE")) {
    base = *profile;
  } else if (auto home = unicode_variable("HOME")) {
    base = *home;
  }
  return base.empty() ? std::filesystem::path(".wexo") : std::filesystem::path(base) / ".wexo";
}

Status create_data_dir(const std::filesystem::path& dir) {
  const wexo_vault::Status created = wexo_vault::create_private_directories(dir);
  if (!created.ok()) return fail(created.message());
  return {};
}

std::string describe_creation_failure(const std::filesystem::path& dir, const std::string& message) {
  std::filesystem::path failed = dir;
  std::error_code ec;
  // Climbs towards the root while `failed` trails at the last missing folder: for /home/u/.wexo
  // with only /home present it ends at /home/u.
  for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
    // symlink_status does not follow links, so a dangling link counts as present and stops the
    // climb.
    if (std::filesystem::exists(std::filesystem::symlink_status(p, ec))) break;
    failed = p;
    // A root is its own parent; without this test the loop would never end there.
    if (p == p.parent_path()) break;
  }
  std::string text = "cannot create the data directory " + dir.string() + ": ";
  if (failed != dir) text += "cannot create " + failed.string() + ": ";
  return text + message;
}

namespace {

struct DataDir {
  std::filesystem::path path;
  Status created;
};

const DataDir& resolved() {
  static const DataDir dir = [] {
    DataDir d{.path = resolve_data_dir_path(), .created = {}};
    if (Status made = create_data_dir(d.path); !made) d.created = fail(describe_creation_failure(d.path, made.error()));
    return d;
  }();
  return dir;
}

}  // namespace

const std::filesystem::path& data_dir() { return resolved().path; }

const Status& data_dir_creation() { return resolved().created; }

}  // namespace wexo::config
