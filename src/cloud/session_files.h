// The cloud session files of the data directory and their one stored form.
//
//   "auth.json"      AuthState    {"auth_token", "refresh_token", "account_info"}
//   ".auth_migrated" the text "1": the one-time plaintext migration of
//                    "auth.json" has been attempted
//   "relay.json"     RelayConfig  {"enabled" (required), "passphrase"}
//   "mobile.json"    MobileConfig {"enabled" (required)}
//
// Stored form (seal / unseal): the record as JSON indented by two spaces,
// protected with the machine key (cloud/dpapi.h, a fresh nonce per write)
// and written as one line of padded standard base64. Files from before the
// protection hold the record's JSON directly; the parse_* functions read
// that text too. Files are written owner-only through a temporary file and a
// rename, so a crash leaves the old file or the new one.
//
// Everything here is plain file and text work with no lock of its own: the
// cloud client's holders (CloudState) serialise the writers. Readers such as
// the language-model provider only ever read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud {

inline constexpr std::string_view kAuthFile = "auth.json";
inline constexpr std::string_view kAuthMigratedFile = ".auth_migrated";
inline constexpr std::string_view kRelayFile = "relay.json";
inline constexpr std::string_view kMobileFile = "mobile.json";

struct AuthState {
  std::optional<std::string> auth_token{};
  std::optional<std::string> refresh_token{};
  std::optional<json> account_info{};
};

struct RelayConfig {
  bool enabled = false;
  std::optional<std::string> passphrase{};
};

struct MobileConfig {
  bool enabled = false;
};

// `name` directly in the data directory.
std::filesystem::path session_file_path(std::string_view name);

// The records as the JSON text that is sealed: two-space indentation, the
// members in the order above, an absent value written as null. Fails with
// the serialiser's message for a text that is not valid UTF-8, or as
// stored_json_text does for a text over 1 MiB (common/stored_json.h).
Result<std::string> auth_state_text(const AuthState& state);
Result<std::string> relay_config_text(const RelayConfig& config);
Result<std::string> mobile_config_text(const MobileConfig& config);

// The record that the JSON text `text` holds, or nothing when it is not one
// JSON object, one of its keys occurs twice, a required member is
// missing, or a member has another JSON type (null counts as absent for the
// optional members). Unknown members are ignored.
std::optional<AuthState> parse_auth_state(std::string_view text);
std::optional<RelayConfig> parse_relay_config(std::string_view text);
std::optional<MobileConfig> parse_mobile_config(std::string_view text);

// The stored form of `plaintext`. Fails with the machine key's error
// (cloud/dpapi.h).
Result<std::string> seal(std::string_view plaintext);

// The plaintext of a file's text in stored form: white space around it
// trimmed, base64 decoded (padding required), unprotected with this
// machine's key, and checked to be UTF-8. Fails with the first step's error.
Result<std::string> unseal(std::string_view file_text);

// The whole file as text, or nothing when it cannot be read or is not UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// Writes `text` as the whole file at `path` (mode 0600, temporary file and
// rename). Fails with the operating system's message; the old file then stays.
Status write_session_file(const std::filesystem::path& path, std::string_view text);

// The record of "auth.json" at `path` as a reader that never migrates sees
// it: the stored form, else the plaintext JSON. Nothing when the file cannot
// be read or neither form gives a record.
std::optional<AuthState> read_auth_file(const std::filesystem::path& path);

}  // namespace wexo::cloud
