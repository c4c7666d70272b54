/*
 * Fetches a URL one hop at a time, so that no request leaves before its target has passed the
 * check. Each round resolves and checks the host, hands the approved addresses to the client, and
 * turns a redirect into the next round's URL.
 */
#include "net/download_guard.h"

#include "config/settings.h"
#include "net/url.h"

namespace wexo::net {
namespace {

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

bool private_downloads_allowed() {
  const std::optional<json> allowed = config::setting("net.allow_private_downloads");
  // Unset, or of another type such as the text "true", counts as no.
  return allowed && allowed->is_boolean() && allowed->get<bool>();
}

Result<std::vector<IpAddress>> checked_download_addresses(std::string_view url, bool allow_private,
                                                          Resolver resolve) {
  Result<UrlParts> parts = parse_url(url);
  if (!parts) return std::move(parts).take_error();
  if (parts->scheme != "https") return fail("only https addresses may be downloaded: " + std::string(url));
  Result<std::vector<IpAddress>> addresses = resolve(parts->host);
  if (!addresses) return std::move(addresses).take_error();
  if (addresses->empty()) return fail("Could not resolve host: " + parts->host);
  if (!allow_private) {
    for (const IpAddress& address : *addresses) {
      // One such address refuses the whole host, even beside public ones, because the client is
      // given the full list.
      if (is_non_public(address)) return fail("the address " + std::string(url) + " is on a private or local network");
    }
  }
  return addresses;
}

Result<HttpResponse> fetch_public_https(HttpClient& client, HttpRequest request, Resolver resolve) {
  const bool allow_private = private_downloads_allowed();
  request.follow_redirects = false;  // each hop is checked here instead
  for (int hop = 0;; ++hop) {
    Result<std::vector<IpAddress>> addresses = checked_download_addresses(request.url, allow_private, resolve);
    if (!addresses) return std::move(addresses).take_error();
    request.connect_to = std::move(*addresses);
    Result<HttpResponse> response = client.send(request);
    if (!response || !is_redirect(response->status)) return response;
    const std::optional<std::string> location = response->header("location");
    if (!location || location->empty()) return response;
    // With a limit of 3, hops 0 to 3 send four requests; a redirect answering the fourth fails.
    if (hop == kMaxDownloadRedirects) return fail("too many redirects");
    // A relative location is resolved against the current hop's URL, and the result is checked at
    // the top of the loop like the first.
    Result<std::string> next = resolve_reference(request.url, *location);
    if (!next) return std::move(next).take_error();
    request.url = std::move(*next);
  }
}

}  // namespace wexo::net
