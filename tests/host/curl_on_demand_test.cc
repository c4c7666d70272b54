// libcurl is loaded when the program first reaches for it, not at start.
// ctest runs each test in a process of its own, so each starts unloaded.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "net/http_client.h"
#include "net/url.h"

namespace wexo {
namespace {

// True when a file whose name holds `name` is mapped into this process.
bool mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

TEST(CurlOnDemand, TheFirstUrlParsedLoadsLibcurl) {
  EXPECT_FALSE(mapped("libcurl")) << "libcurl was loaded before anything used it";
  const auto url = net::parse_url("https://Bank.example:8443/accounts?x=1");
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "Bank.example");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/accounts");
  EXPECT_TRUE(mapped("libcurl"));
  // Errors come back in curl's own words.
  const auto bad = net::parse_url("no scheme at all");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "Bad scheme");
}

TEST(CurlOnDemand, TheFirstClientLoadsLibcurl) {
  EXPECT_FALSE(mapped("libcurl")) << "libcurl was loaded before anything used it";
  auto client = net::HttpClient::create();
  ASSERT_TRUE(client.ok()) << client.error();
  EXPECT_TRUE(mapped("libcurl"));
  // A refused connection fails with curl's text (port 1 of loopback has no listener).
  const auto sent = client->send({.url = "http://127.0.0.1:1/", .connect_timeout = std::chrono::seconds(5)});
  ASSERT_FALSE(sent.ok());
  EXPECT_NE(sent.error().find("127.0.0.1"), std::string::npos) << sent.error();
}

}  // namespace
}  // namespace wexo
