// Address literals in every spelling, the networks that are not public, and
// URLs as the client reads them.
#include "net/ip_address.h"

#include <gtest/gtest.h>

#include "net/url.h"

namespace wexo::net {
namespace {

TEST(IpAddress, ParsesEverySpellingAndJudgesTheNetwork) {
  struct Case {
    const char* text;
    const char* normal;  // nullptr: not an address
    bool non_public;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1", true},
      {"127.1", "127.0.0.1", true},
      {"0x7f.0.0.1", "127.0.0.1", true},
      {"2130706433", "127.0.0.1", true},
      {"0177.0.0.1", "127.0.0.1", true},
      {"0.0.0.0", "0.0.0.0", true},
      {"10.1.2.3", "10.1.2.3", true},
      {"100.64.0.1", "100.64.0.1", true},
      {"100.128.0.1", "100.128.0.1", false},
      {"169.254.169.254", "169.254.169.254", true},
      {"172.16.0.1", "172.16.0.1", true},
      {"172.31.255.255", "172.31.255.255", true},
      {"172.32.0.1", "172.32.0.1", false},
      {"192.168.1.1", "192.168.1.1", true},
      {"192.169.0.1", "192.169.0.1", false},
      {"224.0.0.1", "224.0.0.1", true},
      {"255.255.255.255", "255.255.255.255", true},
      {"8.8.8.8", "8.8.8.8", false},
      {"::1", "::1", true},
      {"[::1]", "::1", true},
      {"::", "::", true},
      {"fd00::1", "fd00::1", true},
      {"fe80::1", "fe80::1", true},
      {"ff02::1", "ff02::1", true},
      {"::ffff:127.0.0.1", "::ffff:127.0.0.1", true},
      {"[::FFFF:10.0.0.1]", "::ffff:10.0.0.1", true},
      {"::ffff:7f00:1", "::ffff:127.0.0.1", true},
      {"::ffff:8.8.8.8", "::ffff:8.8.8.8", false},
      {"::10.0.0.1", "::10.0.0.1", true},
      {"64:ff9b::192.168.0.1", "64:ff9b::c0a8:1", true},
      {"2606:4700::1111", "2606:4700::1111", false},
      {"localhost", nullptr, false},
      {"10.example.com", nullptr, false},
      {"1.2.3.4 x", nullptr, false},
      {"", nullptr, false},
  };
  for (const Case& c : cases) {
    const auto address = parse_ip(c.text);
    if (!c.normal) {
      EXPECT_FALSE(address) << c.text;
      continue;
    }
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(to_text(*address), c.normal) << c.text;
    EXPECT_EQ(is_non_public(*address), c.non_public) << c.text;
  }
}

TEST(IpAddress, ResolvesLiteralsAndLocalNames) {
  const auto literal = resolve_host("[::1]");
  ASSERT_TRUE(literal.ok());
  EXPECT_EQ(*literal, std::vector<IpAddress>{*parse_ip("::1")});
  const auto local = resolve_host("localhost");  // from the hosts file, no network
  ASSERT_TRUE(local.ok()) << local.error();
  ASSERT_FALSE(local->empty());
  for (const IpAddress& a : *local) EXPECT_TRUE(is_non_public(a)) << to_text(a);
}

TEST(Url, ReadsUrlsAsTheClientDoes) {
  struct Case {
    const char* url;
    const char* host;  // nullptr: does not parse
    int port;
  };
  const Case cases[] = {
      {"https://API.example.com/v1", "API.example.com", 443},
      {"http://localhost:11434", "localhost", 11434},
      {"http://0x7f.1/", "127.0.0.1", 80},
      {"https://[0:0:0:0:0:0:0:1]:8443/x", "[::1]", 8443},
      {"https://user:secret@host.test/", "host.test", 443},
      {"https://", nullptr, 0},
      {"https://a b/", nullptr, 0},
  };
  for (const Case& c : cases) {
    const auto parts = parse_url(c.url);
    if (!c.host) {
      EXPECT_FALSE(parts.ok()) << c.url;
      continue;
    }
    ASSERT_TRUE(parts.ok()) << c.url << ": " << parts.error();
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
  }
  EXPECT_TRUE(same_origin("https://API.wexo.app", "https://api.wexo.app:443/x"));
  EXPECT_FALSE(same_origin("https://api.wexo.app", "http://api.wexo.app"));
  EXPECT_FALSE(same_origin("https://api.wexo.app", "https://api.wexo.app:8443"));
  EXPECT_FALSE(same_origin("https://api.wexo.app.evil.test", "https://api.wexo.app"));
}

}  // namespace
}  // namespace wexo::net
