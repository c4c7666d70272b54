// The cloud sign-in token, read from the cloud session file "auth.json" in
// the data directory, for the cloud's own language-model provider.
//
// The token is a credential of the cloud service, so it is handed out only
// for a request to one of the cloud's own origins (the settings
// "cloud.api_base_url" and "cloud.auth_base_url"). Read-only: nothing here
// writes the session file. Blocking file reads; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wexo::llm {

// The non-empty "auth_token" of the session file at `path`: the file's text
// trimmed of white space, decoded from base64, freed of its machine-key
// protection and parsed as JSON; failing that, the untrimmed text parsed as
// plain JSON (files from before the protection). nullopt when the file cannot
// be read or neither form yields a non-empty string "auth_token".
std::optional<std::string> read_sign_in_token(const std::filesystem::path& path);

// True when `url` is on one of the cloud's own origins (scheme, host and port).
bool is_cloud_origin(std::string_view url);

}  // namespace wexo::llm
