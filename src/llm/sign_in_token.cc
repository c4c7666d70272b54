/*
 * Supplies the cloud sign-in token and the origin test that guards its use. The two are
 * independent: reading the token does not check any address, so the caller must run
 * is_cloud_origin first.
 */
#include "llm/sign_in_token.h"

#include "cloud/session_files.h"
#include "config/settings.h"
#include "net/url.h"

namespace wexo::llm {

std::optional<std::string> read_sign_in_token(const std::filesystem::path& path) {
  std::optional<cloud::AuthState> state = cloud::read_auth_file(path);
  if (!state || !state->auth_token || state->auth_token->empty()) return std::nullopt;
  return std::move(state->auth_token);
}

bool is_cloud_origin(std::string_view url) {
  for (const char* setting : {"cloud.api_base_url", "cloud.auth_base_url"}) {
    const std::string cloud = config::setting_text(setting);
    if (!cloud.empty() && net::same_origin(url, cloud)) return true;
  }
  return false;
}

}  // namespace wexo::llm
