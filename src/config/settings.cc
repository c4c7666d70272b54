/*
 * Builds one merged settings object and answers look-ups from it. The first look-up, or an
 * explicit early read, parses the compiled-in configuration, puts in the cloud address if one was
 * given, checks the data directory's file against those defaults and lays it over them. Later
 * calls only read the result. A null in it stands for "no value", which is how a rejected override
 * also hides its default.
 */
#include "config/settings.h"

#include <atomic>
#include <fstream>

#include "common/log.h"
#include "config/app_context_data.h"
#include "config/data_dir.h"

namespace wexo::config {
namespace {

// The updater's endpoint and key have their one compiled-in value in the
// configuration's plugin settings; the two settings default to that value.
void add_updater_defaults(const json& config, json& defaults) {
  const json::json_pointer endpoint("/plugins/updater/endpoints/0");
  const json::json_pointer pubkey("/plugins/updater/pubkey");
  // The pointer descends through nested objects, whereas the setting's name is one flat key that
  // contains a dot. An entry found here replaces a default of the same name from "settings"; a
  // missing one leaves that default alone.
  if (config.contains(endpoint)) defaults["updater.endpoint"] = config.at(endpoint);
  if (config.contains(pubkey)) defaults["updater.pubkey"] = config.at(pubkey);
}

json compiled_in_defaults() {
  // With exceptions off, unparsable text gives a discarded value, which is no object and so leads
  // to empty defaults.
  const json config = json::parse(host::generated::kConfigurationJson, nullptr, /*allow_exceptions=*/false);
  if (!config.is_object()) return json::object();
  json defaults = config.value("settings", json::object());
  add_updater_defaults(config, defaults);
  return defaults;
}

// How a problem names a JSON type, with its article.
const char* kind_of(const json& value) {
  if (value.is_string()) return "a string";
  // Must come before the general number test, which accepts integers too.
  if (value.is_number_integer()) return "an integer";
  if (value.is_number()) return "a number";
  if (value.is_boolean()) return "true or false";
  if (value.is_object()) return "an object";
  if (value.is_array()) return "a list";
  return "null";
}

// Comparing type() alone would not do for numbers, since the library keeps signed and unsigned
// integers as separate types: 5 parses as unsigned, -5 as signed. A default of 0.5 accepts 1, but
// a default of 5 refuses 5.0.
bool fits(const json& value, const json& default_value) {
  if (default_value.is_number_float()) return value.is_number();
  if (default_value.is_number_integer()) return value.is_number_integer();
  return value.type() == default_value.type();
}

json read_overrides(const json& defaults) {
  const std::string path = (data_dir() / "settings.json").string();
  std::ifstream in(path);
  // A file that cannot be opened, a missing one included, means no overrides and logs nothing.
  if (!in) return json::object();
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  json overrides = parse_or_null(text);
  if (!overrides.is_object()) {
    log::warn("[Settings] " + path + " is not a JSON object, using the defaults");
    return json::object();
  }
  std::vector<std::string> problems;
  json checked = checked_overrides(defaults, overrides, path, &problems);
  for (const std::string& problem : problems) log::warn(problem);
  return checked;
}

// Set by use_cloud_base_url() before the first read; read-only afterwards.
std::optional<std::string> cloud_base_url;
std::atomic<bool> settings_read{false};

const json& settings() {
  static const json merged = [] {
    // Raised before the cloud address is looked at, so that use_cloud_base_url() refuses from here
    // on instead of reporting success for an address that comes too late.
    settings_read = true;
    json defaults = compiled_in_defaults();
    if (cloud_base_url) defaults = with_cloud_base_url(std::move(defaults), *cloud_base_url);
    return merge_settings(defaults, read_overrides(defaults));
  }();
  return merged;
}

}  // namespace

void read_settings() { (void)settings(); }

Status use_cloud_base_url(std::string base_url) {
  if (settings_read) return fail("the settings have been read already, the cloud address cannot change");
  cloud_base_url = std::move(base_url);
  return {};
}

json with_cloud_base_url(json defaults, const std::string& base_url) {
  if (!defaults.is_object()) defaults = json::object();
  defaults["cloud.auth_base_url"] = base_url;
  defaults["cloud.api_base_url"] = base_url;
  return defaults;
}

json checked_overrides(const json& defaults, const json& overrides, const std::string& file,
                       std::vector<std::string>* problems) {
  json checked = overrides;
  for (auto it = checked.begin(); it != checked.end(); ++it) {
    const auto default_value = defaults.find(it.key());
    // A member whose default is absent or null has no type to be held to and passes. A null in the
    // file does not fit a default of another type, so it is reported as well.
    if (default_value == defaults.end() || default_value->is_null() || fits(*it, *default_value)) continue;
    // The text is built before the value is cleared, because kind_of() still has to see the
    // offending type.
    problems->push_back("[Settings] " + file + ": \"" + it.key() + "\" must be " + kind_of(*default_value) +
                        ", not " + kind_of(*it) + " (the setting is left without a value)");
    *it = nullptr;
  }
  return checked;
}

json merge_settings(const json& defaults, const json& overrides) {
  json merged = defaults.is_object() ? defaults : json::object();
  // Works on top-level members only: an override that is an object replaces the whole default
  // object. Nulls are copied too; skipping them would bring back the defaults that
  // checked_overrides() meant to suppress.
  for (const auto& [name, value] : overrides.items()) merged[name] = value;
  return merged;
}

std::optional<json> setting(std::string_view name) {
  const json& all = settings();
  const auto it = all.find(name);
  if (it == all.end() || it->is_null()) return std::nullopt;
  // Returns a copy, so a caller can change it without touching the shared object.
  return *it;
}

std::string setting_text(std::string_view name) {
  const auto value = setting(name);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace wexo::config
