#include "config/settings.h"

#include <cstdio>
#include <fstream>

#include "config/app_context_data.h"
#include "config/data_dir.h"

namespace wexo::config {
namespace {

json compiled_in_defaults() {
  const json config = json::parse(host::generated::kConfigurationJson, nullptr, /*allow_exceptions=*/false);
  if (!config.is_object()) return json::object();
  return config.value("settings", json::object());
}

json read_overrides() {
  const auto path = data_dir() / "settings.json";
  std::ifstream in(path);
  if (!in) return json::object();
  json overrides = json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!overrides.is_object()) {
    std::fprintf(stderr, "settings: %s is not a JSON object, using the defaults\n", path.c_str());
    return json::object();
  }
  return overrides;
}

const json& settings() {
  static const json merged = merge_settings(compiled_in_defaults(), read_overrides());
  return merged;
}

}  // namespace

json merge_settings(const json& defaults, const json& overrides) {
  json merged = defaults.is_object() ? defaults : json::object();
  for (const auto& [name, value] : overrides.items()) merged[name] = value;
  return merged;
}

std::optional<json> setting(std::string_view name) {
  const json& all = settings();
  const auto it = all.find(name);
  if (it == all.end()) return std::nullopt;
  return *it;
}

std::string setting_text(std::string_view name) {
  const auto value = setting(name);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace wexo::config
