/*
 * Runs a test application and its HTTP server as one unit: the server works on the application's
 * io runtime, so it is built after the application and stopped before it.
 */
#include "support/served_app.h"

#include <gtest/gtest.h>

#include "host/routes.h"
#include "host/serve.h"
#include "support/test_app.h"

namespace wexo::testing {

ServedApp::ServedApp(std::size_t max_connections)
    : app(make_test_app()), server(app.runtime().io(), kToken, host::hooks_for(app, host::builtin_page), max_connections) {
  auto bound = server.bind();
  EXPECT_TRUE(bound.ok()) << bound.error();
  // After a failed bind, port stays 0 and the server is not started.
  if (!bound.ok()) return;
  port = *bound;
  server.start();
}

ServedApp::~ServedApp() {
  server.stop();
  stop_test_app(app);
}

HttpCall ServedApp::invoke_call(std::string body) const {
  return HttpCall{.method = "POST",
                  .target = "/__ipc/invoke",
                  .headers = {{"Content-Type", "application/json"}, {"Authorization", std::string("Bearer ") + kToken}},
                  .body = std::move(body)};
}

}  // namespace wexo::testing
