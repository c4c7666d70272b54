// What the loopback transport refuses and how it stays bounded.
#include <gtest/gtest.h>

#include "support/served_app.h"

namespace wexo {
namespace {

using testing::ServedApp;

std::string authority(unsigned short port) { return "127.0.0.1:" + std::to_string(port); }

// --- headers ---

TEST(TransportLimits, RepeatedHostOrOriginIsRefused) {
  ServedApp served;
  const std::string own = authority(served.port);
  const std::string rest = "Authorization: Bearer " + std::string(ServedApp::kToken) + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {"one host", "Host: " + own + "\r\n", 200},
      {"host twice", "Host: " + own + "\r\nHost: " + own + "\r\n", 400},
      {"own host, then a foreign one", "Host: " + own + "\r\nHost: evil.example\r\n", 400},
      {"origin twice", "Host: " + own + "\r\nOrigin: http://" + own + "\r\nOrigin: http://evil.example\r\n", 400},
  };
  for (const Case& c : cases) {
    const auto reply = testing::http_send_raw(served.port, "GET /__ipc/host HTTP/1.1\r\n" + c.headers + rest);
    EXPECT_EQ(reply.status, c.status) << c.name;
  }
}

TEST(TransportLimits, PagesForbidBeingFramed) {
  ServedApp served;
  for (const char* target : {"/", "/settings", "/index.html"}) {
    auto page =
        testing::http_send(served.port, {.target = target, .headers = {{"Authorization", std::string("Bearer ") + ServedApp::kToken}}});
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_EQ(page.headers["content-security-policy"], "frame-ancestors 'none'") << target;
    EXPECT_EQ(page.headers["x-frame-options"], "DENY") << target;
  }
}

}  // namespace
}  // namespace wexo
