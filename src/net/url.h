// URLs as libcurl reads them, so that what we check is what the client
// will connect to.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::net {

struct UrlParts {
  std::string scheme;  // lower case, e.g. "https"
  std::string host;    // as curl normalises it: IPv4 in dotted decimal, IPv6 in brackets; letter case kept
  int port = 0;        // the explicit port, else the scheme's default
  std::string path;    // "/" when the URL has none
};

// Parses an absolute URL with libcurl's URL parser. Fails with curl's text
// for a URL that does not parse or has no host. Thread-safe.
Result<UrlParts> parse_url(std::string_view url);

// True when both URLs parse and share scheme, host (ASCII case ignored) and port.
bool same_origin(std::string_view a, std::string_view b);

// True when `url` parses and is https, or plain http whose host is this
// machine's loopback address (127.0.0.1, [::1] or localhost, any case): the
// rule for addresses that a local test server may stand in for.
bool is_https_or_loopback_http(std::string_view url);

// The absolute URL that `reference` (a redirect's Location: absolute,
// scheme-relative, path-absolute or relative) names when read against
// `base`. Fails with curl's text when either does not parse.
Result<std::string> resolve_reference(std::string_view base, std::string_view reference);

}  // namespace wexo::net
