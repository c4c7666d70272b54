// Where the relay connects: "/desktop/relay" on the cloud API server's host.
//
// The address follows the setting "cloud.api_base_url" (default
// "https://api.wexo.app"): wss with the same host and port for https, and
// plain ws only for a loopback http server (Wexo's own account server in
// local use and tests). Any other address gives no endpoint.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::cloud::mobile_relay {

inline constexpr std::string_view kRelayPath = "/desktop/relay";

struct RelayEndpoint {
  bool tls = true;
  std::string host;  // as the URL writes it (brackets of an IPv6 address removed)
  std::string port;  // decimal text
  std::string target = std::string(kRelayPath);
  std::string url;   // "wss://HOST[:PORT]/desktop/relay", for the log
};

// The endpoint for the cloud API base address `api_base_url`. Fails for an
// address that does not parse or that is neither https nor loopback http.
Result<RelayEndpoint> relay_endpoint_for(std::string_view api_base_url);

// relay_endpoint_for the setting "cloud.api_base_url".
Result<RelayEndpoint> relay_endpoint();

}  // namespace wexo::cloud::mobile_relay
