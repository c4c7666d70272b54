#include "cloud/session_files.h"

#include <set>

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "common/json_depth.h"
#include "common/stored_json.h"
#include "common/text.h"
#include "common/utf8.h"
#include "config/data_dir.h"
#include "wexo_vault/files.h"

namespace wexo::cloud {
namespace {

// The JSON object of `text`, or nothing when the text is not exactly one
// object or the object repeats one of its own keys (which a record written
// by us never does). Values inside members, such as the profile, are taken
// as the parser gives them.
std::optional<json> parse_object_without_repeated_keys(std::string_view text) {
  std::set<std::string> top_level_keys;
  bool repeated = false;
  const json::parser_callback_t track = [&](int depth, json::parse_event_t event, json& parsed) {
    // Keys of the outermost object are reported at depth 1.
    if (event == json::parse_event_t::key && depth == 1 && !top_level_keys.insert(parsed.get<std::string>()).second) {
      repeated = true;
    }
    return true;
  };
  if (exceeds_json_depth(text)) return std::nullopt;
  json value = json::parse(text, track, /*allow_exceptions=*/false);
  if (repeated || !value.is_object()) return std::nullopt;
  return value;
}

// Reads optional text member `key` into *out: absent or null gives nothing;
// another type makes the record unreadable (false).
bool read_optional_text(const json& object, std::string_view key, std::optional<std::string>* out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  *out = it->get<std::string>();
  return true;
}

// The required boolean member `key`, or nothing.
std::optional<bool> required_flag(const json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// Capped: a deep profile indents to a file many times the size of its reply.
Result<std::string> pretty_text(const ordered_json& record) { return stored_json_text(record); }

ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

}  // namespace

std::filesystem::path session_file_path(std::string_view name) { return config::data_dir() / name; }

Result<std::string> auth_state_text(const AuthState& state) {
  ordered_json record = ordered_json::object();
  record["auth_token"] = text_or_null(state.auth_token);
  record["refresh_token"] = text_or_null(state.refresh_token);
  // The profile is a generic value; its own key order is kept as it is.
  record["account_info"] = state.account_info ? ordered_json(*state.account_info) : ordered_json(nullptr);
  return pretty_text(record);
}

Result<std::string> relay_config_text(const RelayConfig& config) {
  ordered_json record = ordered_json::object();
  record["enabled"] = config.enabled;
  record["passphrase"] = text_or_null(config.passphrase);
  return pretty_text(record);
}

Result<std::string> mobile_config_text(const MobileConfig& config) {
  ordered_json record = ordered_json::object();
  record["enabled"] = config.enabled;
  return pretty_text(record);
}

std::optional<AuthState> parse_auth_state(std::string_view text) {
  const std::optional<json> object = parse_object_without_repeated_keys(text);
  if (!object) return std::nullopt;
  AuthState state;
  if (!read_optional_text(*object, "auth_token", &state.auth_token)) return std::nullopt;
  if (!read_optional_text(*object, "refresh_token", &state.refresh_token)) return std::nullopt;
  if (const auto it = object->find("account_info"); it != object->end() && !it->is_null()) state.account_info = *it;
  return state;
}

std::optional<RelayConfig> parse_relay_config(std::string_view text) {
  const std::optional<json> object = parse_object_without_repeated_keys(text);
  if (!object) return std::nullopt;
  const std::optional<bool> enabled = required_flag(*object, "enabled");
  if (!enabled) return std::nullopt;
  RelayConfig config{.enabled = *enabled};
  if (!read_optional_text(*object, "passphrase", &config.passphrase)) return std::nullopt;
  return config;
}

std::optional<MobileConfig> parse_mobile_config(std::string_view text) {
  const std::optional<json> object = parse_object_without_repeated_keys(text);
  if (!object) return std::nullopt;
  const std::optional<bool> enabled = required_flag(*object, "enabled");
  if (!enabled) return std::nullopt;
  return MobileConfig{.enabled = *enabled};
}

Result<std::string> seal(std::string_view plaintext) {
  Result<std::string> blob = dpapi::protect(plaintext);
  if (!blob) return blob;
  return base64::encode(*blob);
}

Result<std::string> unseal(std::string_view file_text) {
  Result<std::string> blob = base64::decode(trim(file_text));
  if (!blob) return blob;
  Result<std::string> plain = dpapi::unprotect(*blob);
  if (!plain) return plain;
  if (!is_valid_utf8(*plain)) return fail("the protected text is not UTF-8");
  return plain;
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  std::string text;
  if (!wexo_vault::read_file(path, &text).ok() || !is_valid_utf8(text)) return std::nullopt;
  return text;
}

Status write_session_file(const std::filesystem::path& path, std::string_view text) {
  if (wexo_vault::Status written = wexo_vault::write_file_durably(path, text); !written.ok()) {
    return fail(written.message());
  }
  return {};
}

std::optional<AuthState> read_auth_file(const std::filesystem::path& path) {
  const std::optional<std::string> text = read_text_file(path);
  if (!text) return std::nullopt;
  if (Result<std::string> plain = unseal(*text); plain.ok()) {
    if (std::optional<AuthState> state = parse_auth_state(*plain)) return state;
  }
  return parse_auth_state(*text);
}

}  // namespace wexo::cloud
