#include "teller/merchant_intel/logos.h"

#include "common/base64.h"
#include "common/log.h"
#include "teller/cache/connection.h"
#include "teller/cache/logos.h"
#include "teller/merchant_intel/logo_service.h"
#include "vault/vault.h"

namespace wexo::teller::merchant_intel {
namespace {

json not_found_reply() { return {{"found", false}}; }

json found_reply(std::string_view bytes, std::string_view content_type) {
  return {{"found", true}, {"url", logo_data_url(bytes, content_type)}};
}

// The stored API key, or the empty text when there is none or the vault
// cannot be read.
std::string logo_api_key() {
  Result<std::optional<std::string>> stored = vault::get(kLogoApiKeyName);
  if (!stored) {
    log::warn("[BrandFetch] cannot read the API key from the vault: " + stored.error());
    return {};
  }
  return stored->value_or(std::string());
}

}  // namespace

std::string logo_data_url(std::string_view bytes, std::string_view content_type) {
  return "data:" + std::string(content_type) + ";base64," + base64::encode(bytes);
}

json get_merchant_logo(std::string_view domain, net::Resolver resolve) {
  const std::string key = logo_domain_key(domain);
  if (key.empty() || !is_dns_host_name(key)) return not_found_reply();
  // Without the cache every call would ask the service again.
  if (!cache::open_store()) return not_found_reply();
  if (const auto cached = cache::get_cached_logo(key)) return found_reply(cached->bytes, cached->content_type);
  if (cache::is_logo_cached(key)) return not_found_reply();

  const std::string api_key = logo_api_key();
  if (api_key.empty()) return not_found_reply();  // not a word about the domain: it is asked again later

  LogoFetch fetched = fetch_logo(key, api_key, resolve);
  switch (fetched.answer) {
    case LogoAnswer::Found:
      cache::cache_logo(key, fetched.image.bytes, fetched.image.content_type);
      return found_reply(fetched.image.bytes, fetched.image.content_type);
    case LogoAnswer::NotFound:
      cache::cache_logo_not_found(key);
      return not_found_reply();
    case LogoAnswer::ServiceFailed:
      cache::cache_logo_retry_later(key);
      return not_found_reply();
    case LogoAnswer::Unavailable:
      break;
  }
  return not_found_reply();
}

}  // namespace wexo::teller::merchant_intel
