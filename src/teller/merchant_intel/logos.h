// Merchant logos for the page: a data URL per domain, each domain costing at
// most one successful answer of the logo service (logo_service.h), kept in
// the store's logo cache.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "net/ip_address.h"

namespace wexo::teller::merchant_intel {

// The vault key of the logo service's API key.
inline constexpr std::string_view kLogoApiKeyName = "brandfetch_api_key";

// "data:TYPE;base64,BYTES" with the bytes in padded standard base64.
std::string logo_data_url(std::string_view bytes, std::string_view content_type);

// {"found": true, "url": data URL} or {"found": false}; never fails.
// An empty key, a key that is no DNS host name, a store that does not open,
// a cached mark, a missing API key or an unavailable service answer
// {"found": false}. The service's not-found answer and a refused image mark
// the domain for good, a failing service for an hour, a network failure
// not at all; a logo it gives is cached. No lock is held across the
// requests. Thread-safe.
json get_merchant_logo(std::string_view domain, net::Resolver resolve = net::resolve_host);

}  // namespace wexo::teller::merchant_intel
