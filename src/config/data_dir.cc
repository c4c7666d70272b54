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

const std::filesystem::path& data_dir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path = resolve_data_dir_path();
    (void)create_data_dir(path);  // a folder that cannot be made fails later, where a file is used
    return path;
  }();
  return dir;
}

}  // namespace wexo::config
