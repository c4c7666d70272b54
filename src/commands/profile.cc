/*
 * Reads and writes one JSON file whose location both commands take from the same helper. Reading
 * turns each failure into the default profile, while saving stops at the first step that fails and
 * returns its error.
 */
#include "commands/profile.h"

#include "common/json_depth.h"
#include "common/stored_json.h"
#include "common/utf8.h"
#include "config/data_dir.h"
#include "wexo_vault/files.h"

namespace wexo::commands::profile {
namespace {

// The profile's path by the data directory's rule, formed at every call.
std::filesystem::path profile_path() { return config::resolve_data_dir_path() / "user_profile.json"; }

}  // namespace

json default_profile() {
  return json{
      {"agent_style", "concise"},   {"always_confirm_before", json::array()},
      {"avoid", json::array()},     {"language", "en"},
      {"name", ""},                 {"preferred_browser", "chrome"},
      {"role", ""},                 {"timezone", ""},
      {"work_hours", nullptr},
  };
}

Result<json> get_user_profile(const host::Call&) {
  std::string text;
  if (!wexo_vault::read_file(profile_path(), &text).ok() || !is_valid_utf8(text)) return default_profile();
  Result<json> stored = parse_json(text);
  if (!stored) return default_profile();
  // The stored value is not merged with the defaults: a file holding {"language": "fr"} comes back
  // with that single key.
  return std::move(*stored);
}

Result<json> save_user_profile(const host::Call& call) {
  const std::filesystem::path path = profile_path();
  if (Status created = config::create_data_dir(path.parent_path()); !created.ok()) return std::move(created).take_error();
  // The text is complete before the file is touched, so a value that cannot be written as JSON
  // text leaves the previous profile in place.
  Result<std::string> text = stored_json_text(call.value("profile"));
  if (!text.ok()) return std::move(text).take_error();
  if (wexo_vault::Status written = wexo_vault::write_file_durably(path, *text); !written.ok()) {
    return fail(written.message());
  }
  return json{{"status", "saved"}};
}

}  // namespace wexo::commands::profile
