// Settings: the values an installation may change without a new build.
//
// Each setting has a compiled-in default in the application configuration
// (config/wexo.conf.json, object "settings"; "updater.endpoint" and
// "updater.pubkey" default to the updater's plugin settings there, its first
// endpoint and its public key); an optional "settings.json" in
// the data directory overrides any of them. Tests point Wexo at their fake
// servers this way. The file is read once, on first use (or read_settings());
// its problems are logged as warnings that name the file and, for a value,
// the setting: a file that is not a JSON object is ignored, and a value whose
// JSON type differs from its default's leaves that setting without any value
// (not the default, which could seal the vault under other key material or
// send requests to a service that the file meant to replace). Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::config {

// Reads "settings.json" now unless it has been read, logging its problems.
void read_settings();

// The setting `name` (for example "bank.api_base_url"), or nullopt when it
// has neither a default nor an override, or its override has the wrong type.
std::optional<json> setting(std::string_view name);

// The setting as text; the empty text when it is missing or not a string.
std::string setting_text(std::string_view name);

// Replaces, for the rest of this process, the compiled-in defaults of both
// "cloud.auth_base_url" and "cloud.api_base_url" with `base_url` (the
// command line's --cloud, which points Wexo at its own account server);
// settings.json still overrides them. Fails, changing nothing, once the
// settings have been read. Call before any thread reads a setting.
Status use_cloud_base_url(std::string base_url);

// `defaults` with both cloud addresses set to `base_url`.
json with_cloud_base_url(json defaults, const std::string& base_url);

// The merge of defaults and overrides, for tests and diagnostics.
json merge_settings(const json& defaults, const json& overrides);

// The overrides read from `file` with every member whose JSON type differs
// from its default's set to null (a null stands for "no value"); each such
// member adds to *problems one text "[Settings] FILE: \"NAME\" must be a
// string, not an integer (the setting is left without a value)". The kinds
// are a string, an integer, a number (an integer also fits), true or false,
// an object and a list; a member without a default may have any type.
json checked_overrides(const json& defaults, const json& overrides, const std::string& file,
                       std::vector<std::string>* problems);

}  // namespace wexo::config
