/*
 * Shortens a path for display by comparing its text with HOME, and gives the path back unchanged
 * when HOME cannot be used.
 */
#include "config/shown_path.h"

#include <cstdlib>
#include <string_view>

#include "common/utf8.h"

namespace wexo::config {

std::string shown_path(const std::filesystem::path& path) {
  std::string text = path.string();
  const char* home_env = std::getenv("HOME");
  if (!home_env || !is_valid_utf8(home_env)) return text;
  std::string_view home = home_env;
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  // A HOME of "//" is "/" by now; without this test the root itself would be shown as "~".
  if (home.empty() || home.front() != '/' || home == "/") return text;
  if (!text.starts_with(home)) return text;
  const std::string_view rest = std::string_view(text).substr(home.size());
  if (!rest.empty() && rest.front() != '/') return text;
  return "~" + std::string(rest);
}

}  // namespace wexo::config
