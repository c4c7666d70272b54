// Settings: the values an installation may change without a new build.
//
// Each setting has a compiled-in default in the application configuration
// (config/wexo.conf.json, object "settings"); an optional "settings.json" in
// the data directory overrides any of them. Tests point Wexo at their fake
// servers this way. The file is read once, on first use; a file that is not
// a JSON object is reported on standard error and ignored. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace wexo::config {

// The setting `name` (for example "bank.api_base_url"), or nullopt when it
// has neither a default nor an override.
std::optional<json> setting(std::string_view name);

// The setting as text; the empty text when it is missing or not a string.
std::string setting_text(std::string_view name);

// The merge of defaults and overrides, for tests and diagnostics.
json merge_settings(const json& defaults, const json& overrides);

}  // namespace wexo::config
