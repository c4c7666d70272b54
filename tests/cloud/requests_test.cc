// Where cloud requests may go: only https bases, or plain http on loopback.
#include "cloud/requests.h"

#include <gtest/gtest.h>

#include "support/fake_https_server.h"

namespace wexo::cloud {
namespace {

// Checks the rule for cloud base addresses on its own, then through the functions that send. A
// fake server records what arrives, so a refusal can be shown both by its error and by the absence
// of a request. Settings are pointed at that server before a client sends anything.
struct BaseCase {
  const char* base;
  bool allowed;
};

TEST(CloudRequests, BaseAddressMustBeHttpsOrLoopbackHttp) {
  // With https any host passes, private addresses included. With http the whole host must be a
  // loopback name, compared without regard to case: "127.0.0.1.evil.example" merely starts like
  // one and is refused. Loopback does not excuse another scheme such as ftp.
  const BaseCase cases[] = {
      {"https://auth.wexo.app", true},
      {"https://10.0.0.5:8443", true},
      {"http://127.0.0.1:4100", true},
      {"http://localhost:4100", true},
      {"http://LOCALHOST", true},
      {"http://[::1]:4100", true},
      {"http://auth.wexo.app", false},
      {"http://10.0.0.5", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://localhost.evil.example", false},
      {"ftp://127.0.0.1", false},
      {"not a url", false},
      {"", false},
  };
  for (const BaseCase& c : cases) EXPECT_EQ(is_allowed_cloud_base(c.base), c.allowed) << c.base;
}

TEST(CloudRequests, RefusedBaseSendsNothingAndNamesTheSetting) {
  testing::FakeHttpsServer api;
  // Only the auth base is bad. The API base stays usable, so the second request shows that each
  // service is judged by its own setting.
  testing::use_test_settings({{"cloud.auth_base_url", "http://pinned.wexo.test"}, {"cloud.api_base_url", api.origin()}});
  CloudClient client;
  Result<net::HttpResponse> refused = get_with_token(client, "/auth/me", "secret-token-123456");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "the cloud address http://pinned.wexo.test (cloud.auth_base_url) is not https; plain http is allowed only "
            "on 127.0.0.1, ::1 or localhost");

  api.script("/x", {.status = 204});
  Result<net::HttpResponse> sent =
      send_to_cloud(client, CloudService::Api, {.path = "/x", .bearer = "secret-token-123456"});
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(sent->status, 204);
  ASSERT_EQ(api.requests().size(), 1u);
  EXPECT_EQ(api.requests()[0].header("Authorization"), "Bearer secret-token-123456");
}

// A token with a line break would add headers of its own to the request;
// every way that sends a token refuses it, sending nothing.
TEST(CloudRequests, TokenWithALineBreakIsRefusedBeforeSending) {
  testing::FakeHttpsServer server;
  testing::use_test_settings({{"cloud.auth_base_url", server.origin()}, {"cloud.api_base_url", server.origin()}});
  // The last token needs its length: built from the literal alone it would end at the zero byte
  // and be the harmless "ab".
  const std::string tokens[] = {"abc\r\nX-Injected: yes", "abc\nX-Injected: yes", "abc\rdef", std::string("ab\0c", 4)};
  for (const std::string& token : tokens) {
    CloudClient client;
    // send_signed_in_for_json takes its token from the client, while the other two get it as an
    // argument; both sources must be covered.
    client.auth_token = token;
    struct Case {
      const char* name;
      Result<net::HttpResponse> sent;
    } cases[] = {
        {"get_with_token", get_with_token(client, "/auth/me", token)},
        {"send_to_cloud", send_to_cloud(client, CloudService::Api, {.path = "/x", .bearer = token})},
    };
    for (const Case& c : cases) {
      ASSERT_FALSE(c.sent.ok()) << c.name;
      EXPECT_EQ(c.sent.error(), kTokenNotHeaderSafe) << c.name;
    }
    Result<JsonReply> signed_in = send_signed_in_for_json(client, {.path = "/marketplace/purchases"});
    ASSERT_FALSE(signed_in.ok());
    EXPECT_EQ(signed_in.error(), kTokenNotHeaderSafe);
  }
  // Four tokens sent three ways make twelve calls, and none may reach the server.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace wexo::cloud
