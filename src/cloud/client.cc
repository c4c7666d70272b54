#include "cloud/client.h"

#include <filesystem>
#include <system_error>

#include "cloud/session_files.h"
#include "common/log.h"
#include "net/http_client.h"
#include "user_data/user_data.h"

namespace wexo::cloud {
namespace {

std::string bool_text(bool value) { return value ? "true" : "false"; }

// Seals `record_text` into the file `name`. `protect_failure` is the error
// line's text before the failure's own; a failed write is ignored (the
// session lives on in memory).
void write_sealed(std::string_view name, const Result<std::string>& record_text, std::string_view protect_failure) {
  if (!record_text) return;  // a text that cannot be serialised is not written
  Result<std::string> sealed = seal(*record_text);
  if (!sealed) {
    log::error(std::string(protect_failure) + sealed.error());
    return;
  }
  (void)write_session_file(session_file_path(name), *sealed);
}

// The record of file `name` in protected form, else its plaintext JSON
// (logging `plaintext_line` first when it is not empty); nothing when
// neither reads.
template <class Record>
std::optional<Record> read_record(std::string_view name, std::optional<Record> (*parse)(std::string_view),
                                  std::string_view plaintext_line) {
  const std::optional<std::string> text = read_text_file(session_file_path(name));
  if (!text) return std::nullopt;
  if (Result<std::string> plain = unseal(*text); plain.ok()) {
    if (std::optional<Record> record = parse(*plain)) return record;
  }
  if (!plaintext_line.empty()) log::info(plaintext_line);
  return parse(*text);
}

// The protected record of "auth.json", else once (while ".auth_migrated" is
// missing) its plaintext JSON.
std::optional<AuthState> read_auth_for_restore() {
  const std::optional<std::string> text = read_text_file(session_file_path(kAuthFile));
  if (!text) return std::nullopt;
  if (Result<std::string> plain = unseal(*text); plain.ok()) {
    if (std::optional<AuthState> state = parse_auth_state(*plain)) return state;
  }
  const std::filesystem::path marker = session_file_path(kAuthMigratedFile);
  std::error_code error;
  if (std::filesystem::exists(marker, error)) {
    log::warn("[Cloud] DPAPI decrypt failed and migration already done \u2014 ignoring plaintext auth.json");
    return std::nullopt;
  }
  log::info("[Cloud] DPAPI decrypt failed, trying one-time plaintext migration");
  std::optional<AuthState> state = parse_auth_state(*text);
  (void)write_session_file(marker, "1");  // attempted, whatever the parse gave; a failed write is ignored
  return state;
}

void restore_auth(CloudClient& client) {
  std::optional<AuthState> state = read_auth_for_restore();
  if (!state || !state->auth_token) return;
  client.auth_token = std::move(state->auth_token);
  client.refresh_token = std::move(state->refresh_token);
  client.account_info = std::move(state->account_info);
  client.logged_in = true;
  client.save_auth();  // a plaintext file becomes protected; a protected one gets a fresh nonce
  if (client.account_info) user_data::ensure_marker_for_existing_session(*client.account_info);
  log::info("[Cloud] restored auth from disk");
}

void restore_relay_config(CloudClient& client) {
  std::optional<RelayConfig> config =
      read_record(kRelayFile, parse_relay_config, "[Cloud] DPAPI decrypt failed for relay config, trying plaintext migration");
  if (!config) return;
  client.relay_enabled = config->enabled;
  client.relay_passphrase = std::move(config->passphrase);
  client.save_relay_config();
  log::info("[Cloud] restored relay config: enabled=" + bool_text(client.relay_enabled) +
            ", has_passphrase=" + bool_text(client.relay_passphrase.has_value()));
}

void restore_mobile_config(CloudClient& client) {
  const std::optional<MobileConfig> config = read_record(kMobileFile, parse_mobile_config, "");
  if (!config) return;
  client.mobile_access_enabled = config->enabled;
  CloudClient::save_mobile_config(config->enabled);
  log::info("[Cloud] restored mobile config: enabled=" + bool_text(config->enabled));
}

// The status and its reason phrase, with a placeholder for a code that has none.
std::string status_text(int status) {
  const std::string text = net::status_with_reason(status);
  return text == std::to_string(status) ? text + " <unknown status code>" : text;
}

}  // namespace

CloudClient CloudClient::create() {
  // The HTTP client is made by the first cloud request (send_to_cloud), so
  // that a start which sends nothing never loads the network library.
  CloudClient client;
  restore_auth(client);
  restore_relay_config(client);
  restore_mobile_config(client);
  return client;
}

void CloudClient::save_auth() const {
  AuthState state{.auth_token = auth_token, .refresh_token = refresh_token, .account_info = account_info};
  Result<std::string> text = auth_state_text(state);
  if (!text && state.account_info) {
    // The tokens still keep the session; the profile is asked for again at the next start.
    log::warn("[Cloud] the account profile is not kept on disk: " + text.error());
    state.account_info.reset();
    text = auth_state_text(state);
  }
  write_sealed(kAuthFile, text, "[Cloud] DPAPI protect failed, auth NOT persisted to disk: ");
}

void CloudClient::clear_auth() {
  std::error_code ignored;  // a missing file, or one that cannot go, changes nothing for the caller
  std::filesystem::remove(session_file_path(kAuthFile), ignored);
}

void CloudClient::clear_session() {
  auth_token.reset();
  refresh_token.reset();
  account_info.reset();
  logged_in = false;
  clear_auth();
}

Result<std::string> CloudClient::require_auth() const {
  if (!is_authenticated()) return fail(std::string(kNotLoggedIn));
  return *auth_token;
}

bool CloudClient::is_authenticated() const { return auth_token && !auth_token->empty(); }

void CloudClient::set_oauth_state(std::string state) { oauth_state = std::move(state); }

void CloudClient::save_relay_config() const {
  write_sealed(kRelayFile, relay_config_text({.enabled = relay_enabled, .passphrase = relay_passphrase}),
               "[Cloud] DPAPI protect failed for relay config, NOT persisted: ");
}

void CloudClient::save_mobile_config(bool enabled) {
  write_sealed(kMobileFile, mobile_config_text({.enabled = enabled}), "[Cloud] DPAPI protect failed for mobile config: ");
}

void CloudClient::set_mobile_access_enabled(bool enabled) {
  mobile_access_enabled = enabled;
  save_mobile_config(enabled);
  log::info("[Cloud] mobile_access_enabled=" + bool_text(enabled));
}

json CloudClient::get_account_status() const {
  if (!is_authenticated()) return json{{"authenticated", false}};
  return json{{"authenticated", true}, {"account", account_info.value_or(json::object())}};
}

std::string CloudClient::parse_error_message(std::string_view body, int status) {
  const std::string fallback = "HTTP " + status_text(status);
  const json parsed = parse_or_null(body);
  if (parsed.is_null()) return fallback;
  const std::optional<std::string_view> code = find_text(parsed, "code");
  std::optional<std::string_view> message = find_text(parsed, "message");
  if (!message) message = find_text(parsed, "detail");
  if (code && message) return std::string(*code) + ": " + std::string(*message);
  if (code) return std::string(*code);
  if (message) return std::string(*message);
  return fallback;
}

}  // namespace wexo::cloud
