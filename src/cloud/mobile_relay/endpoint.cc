/*
 * Derives the relay's connection details from the cloud API base address. The address check runs
 * before parsing, so any scheme other than https that gets past it is loopback http, and plain ws
 * is limited to this machine.
 */
#include "cloud/mobile_relay/endpoint.h"

#include "config/settings.h"
#include "net/url.h"

namespace wexo::cloud::mobile_relay {

Result<RelayEndpoint> relay_endpoint_for(std::string_view api_base_url) {
  if (!net::is_https_or_loopback_http(api_base_url)) {
    return fail("the cloud API address must be https, or http on this machine's loopback address");
  }
  Result<net::UrlParts> parts = net::parse_url(api_base_url);
  if (!parts) return std::move(parts).take_error();
  RelayEndpoint endpoint;
  endpoint.tls = parts->scheme == "https";
  endpoint.host = parts->host;
  // "[::1]" becomes "::1" here, while the URL below uses the parsed host and so keeps the brackets
  // it needs before a port.
  if (endpoint.host.size() >= 2 && endpoint.host.front() == '[' && endpoint.host.back() == ']') {
    endpoint.host = endpoint.host.substr(1, endpoint.host.size() - 2);
  }
  endpoint.port = std::to_string(parts->port);
  const bool default_port = parts->port == (endpoint.tls ? 443 : 80);
  endpoint.url = std::string(endpoint.tls ? "wss://" : "ws://") + parts->host +
                 (default_port ? "" : ":" + endpoint.port) + endpoint.target;
  return endpoint;
}

Result<RelayEndpoint> relay_endpoint() { return relay_endpoint_for(config::setting_text("cloud.api_base_url")); }

}  // namespace wexo::cloud::mobile_relay
