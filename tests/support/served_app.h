// A test application behind a real loopback server on a free port.
#pragma once

#include <cstddef>
#include <string>

#include "common/json.h"
#include "host/app_handle.h"
#include "host/http_server.h"
#include "support/http_client.h"

namespace wexo::testing {

class ServedApp {
 public:
  static constexpr const char* kToken = "0123456789abcdef";

  // Starts the application and its server (`max_connections` 0: the
  // server's own cap). Fails the current test when the server cannot bind.
  explicit ServedApp(std::size_t max_connections = 0);
  // Stops the server, then the application's runtime.
  ~ServedApp();
  ServedApp(const ServedApp&) = delete;
  ServedApp& operator=(const ServedApp&) = delete;

  // A POST of `body` (JSON text, sent as given) to the invoke endpoint with
  // the bearer token.
  HttpCall invoke_call(std::string body) const;

  const host::AppHandle app;
  host::HttpServer server;
  unsigned short port = 0;
};

}  // namespace wexo::testing
