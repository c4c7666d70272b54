#include "llm/sign_in_token.h"

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/text.h"
#include "common/utf8.h"
#include "config/settings.h"
#include "net/url.h"
#include "wexo_vault/files.h"

namespace wexo::llm {
namespace {

std::optional<std::string> auth_token_of(std::string_view json_text) {
  const json parsed = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto it = parsed.find("auth_token");
  if (it == parsed.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> protected_token(std::string_view text) {
  const auto blob = base64::decode(trim(text));
  if (!blob.ok()) return std::nullopt;
  const auto plain = cloud::dpapi::unprotect(*blob);
  if (!plain.ok() || !is_valid_utf8(*plain)) return std::nullopt;
  return auth_token_of(*plain);
}

}  // namespace

std::optional<std::string> read_sign_in_token(const std::filesystem::path& path) {
  std::string text;
  if (!wexo_vault::read_file(path, &text).ok()) return std::nullopt;
  std::optional<std::string> token = protected_token(text);
  if (!token) token = auth_token_of(text);
  if (!token || token->empty()) return std::nullopt;
  return token;
}

bool is_cloud_origin(std::string_view url) {
  for (const char* setting : {"cloud.api_base_url", "cloud.auth_base_url"}) {
    const std::string cloud = config::setting_text(setting);
    if (!cloud.empty() && net::same_origin(url, cloud)) return true;
  }
  return false;
}

}  // namespace wexo::llm
