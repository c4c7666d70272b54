// Downloads from addresses that outside input names (an image address in a
// service's reply), held to a few rules so that such an address cannot aim
// a request at this machine or its local network, or at plain http:
//
//   - every hop is https, the first request and every redirect alike;
//   - the host's addresses are resolved once and checked, and the request
//     is pinned to them (no second lookup can answer differently); an
//     address that is not public (loopback, private, link-local, ...) is
//     refused unless the setting "net.allow_private_downloads" is true,
//     which only tests of fake servers on 127.0.0.1 set;
//   - redirects are followed by hand, at most kMaxDownloadRedirects.
//
// Thread-safe as far as the client is (one client, one thread at a time).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "net/http_client.h"
#include "net/ip_address.h"

namespace wexo::net {

inline constexpr int kMaxDownloadRedirects = 3;

// True when "net.allow_private_downloads" is set to true.
bool private_downloads_allowed();

// Refuses `url` unless it is https and its host resolves (through `resolve`)
// only to addresses that may be reached; gives those addresses. Failures:
// "only https addresses may be downloaded: URL", "the address URL is on a
// private or local network", the URL parser's or the resolver's text.
Result<std::vector<IpAddress>> checked_download_addresses(std::string_view url, bool allow_private,
                                                          Resolver resolve);

// Sends `request` (its url, headers, limits) by the rules above and gives
// the final response, a redirect's response when the hops run out. Fails
// with the refusal of a hop, "too many redirects", or the client's failure.
Result<HttpResponse> fetch_public_https(HttpClient& client, HttpRequest request, Resolver resolve = resolve_host);

}  // namespace wexo::net
