// The token refresh and the start-up check of a restored session, against
// the real account server and a scripted one.
#include "cloud/token_refresh.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cloud/cloud_fixture.h"
#include "cloud/session_check.h"

namespace wexo::cloud {
namespace {

namespace fs = std::filesystem;
using testing::AccountServerCloud;
using testing::FakeReply;
using testing::ScriptedCloud;
using testing::expect_not_logged;
using testing::json_reply;
using testing::stored_session;

// A client as a start restores it: the session fields set and saved.
CloudClient restored(std::optional<std::string> access, std::optional<std::string> refresh,
                     json profile = {{"id", "old"}}) {
  CloudClient client;
  client.auth_token = std::move(access);
  client.refresh_token = std::move(refresh);
  client.account_info = std::move(profile);
  client.logged_in = true;
  client.save_auth();
  return client;
}

using RefreshAtServer = AccountServerCloud;

TEST_F(RefreshAtServer, RejectedTokenIsRefreshedOnceAndTheSessionSaved) {
  make_verified_account();
  const json signed_in = server_sign_in();
  const std::string refresh = signed_in["refresh_token"];
  CloudClient client = restored("expired-or-unknown-token", refresh);

  verify_persisted_session(client);
  ASSERT_TRUE(client.auth_token.has_value());
  EXPECT_NE(*client.auth_token, "expired-or-unknown-token");
  EXPECT_NE(client.refresh_token, refresh) << "the server issues a new refresh token";
  EXPECT_EQ(client.account_info, signed_in["account"]);
  EXPECT_TRUE(client.logged_in);
  EXPECT_EQ(testing::get_me(server, *client.auth_token).status, 200);
  ASSERT_TRUE(stored_session().has_value());
  EXPECT_EQ(stored_session()->auth_token, client.auth_token);
  EXPECT_EQ(stored_session()->refresh_token, client.refresh_token);
  EXPECT_EQ(log_.messages("[Cloud]"),
            (std::vector<std::string>{"[Cloud] persisted token expired (401), attempting refresh",
                                      "[Cloud] attempting token refresh", "[Cloud] token refresh succeeded"}));
  expect_not_logged(log_, refresh);
  expect_not_logged(log_, *client.auth_token);
}

TEST_F(RefreshAtServer, RejectedTokenWithAFailedRefreshEndsTheSession) {
  make_verified_account();
  const std::string refresh = server_sign_in()["refresh_token"];
  ASSERT_EQ(server.post_json("/auth/refresh", {{"refresh_token", refresh}}).status, 200);  // used up
  CloudClient client = restored("expired-or-unknown-token", refresh);

  verify_persisted_session(client);
  EXPECT_FALSE(client.auth_token || client.refresh_token || client.account_info || client.logged_in);
  EXPECT_FALSE(fs::exists(session_file_path(kAuthFile)));
  const auto lines = log_.messages("[Cloud]");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "[Cloud] token refresh returned 401 Unauthorized");
  EXPECT_EQ(lines[3], "[Cloud] refresh failed, clearing session");
}

TEST_F(RefreshAtServer, ValidTokenRefreshesTheProfile) {
  make_verified_account();
  const json signed_in = server_sign_in();
  CloudClient client = restored(signed_in["access_token"], signed_in["refresh_token"], {{"id", "stale"}});

  verify_persisted_session(client);
  EXPECT_EQ(client.auth_token, signed_in["access_token"]);
  EXPECT_EQ(client.account_info, signed_in["account"]);
  EXPECT_EQ(stored_session()->account_info, signed_in["account"]);
  EXPECT_EQ(log_.messages("[Cloud]"), std::vector<std::string>{"[Cloud] persisted session verified OK"});
}

TEST_F(RefreshAtServer, OfflineKeepsTheSession) {
  CloudClient client = restored("some-access-token", "some-refresh-token");
  server.stop();

  verify_persisted_session(client);
  EXPECT_EQ(client.auth_token, "some-access-token");
  EXPECT_EQ(client.refresh_token, "some-refresh-token");
  EXPECT_TRUE(client.logged_in);
  ASSERT_TRUE(stored_session().has_value());
  EXPECT_EQ(stored_session()->auth_token, "some-access-token");
  const auto lines = log_.messages("[Cloud]");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[Cloud] couldn't verify token (offline?): ")) << lines[0];
  expect_not_logged(log_, "some-access-token");
}

TEST_F(RefreshAtServer, NothingIsSentWithoutARestoredSession) {
  CloudClient signed_out;
  verify_persisted_session(signed_out);
  CloudClient flag_only;
  flag_only.logged_in = true;
  verify_persisted_session(flag_only);
  EXPECT_FALSE(flag_only.logged_in);
  EXPECT_TRUE(log_.messages("[Cloud]").empty());
}

using RefreshAtScriptedCloud = ScriptedCloud;

// The start-up check reads /auth/me at every start: a profile nested
// 400,000 levels keeps the stored one and the session, and the next start
// reads the session file as before.
TEST_F(RefreshAtScriptedCloud, ADeeplyNestedProfileAtStartKeepsTheStoredOne) {
  const std::string deep = R"({"id":)" + std::string(400'000, '[') + std::string(400'000, ']') + "}";
  for (int start = 0; start < 2; ++start) {
    fake.script("/auth/me", {.status = 200, .body = deep});
    CloudClient client = start == 0 ? restored("access-1234567890", "refresh-1234567890") : CloudClient::create();
    verify_persisted_session(client);
    EXPECT_TRUE(client.logged_in) << start;
    EXPECT_EQ(client.account_info, (json{{"id", "old"}})) << start;
    ASSERT_TRUE(stored_session()) << start;
    EXPECT_EQ(stored_session()->account_info, (json{{"id", "old"}})) << start;
  }
}

TEST_F(RefreshAtScriptedCloud, RefreshReplies) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, FakeReply>> replies;  // in order of arrival
    bool refreshed;
    std::optional<std::string> access;   // afterwards
    std::optional<std::string> refresh;  // afterwards
    json profile;                        // afterwards
    std::optional<std::string> stored_access;  // in auth.json afterwards
  };
  const json me = {{"id", "me"}};
  const Case cases[] = {
      {"token member",
       {{"/auth/refresh", json_reply(200, {{"token", "new-access-1"}})}, {"/auth/me", json_reply(200, me)}},
       true, "new-access-1", "old-refresh", me, "new-access-1"},
      {"null access token hides the token member",
       {{"/auth/refresh", json_reply(200, {{"access_token", nullptr}, {"token", "new-access-1"}})}},
       false, "old-access", "old-refresh", {{"id", "old"}}, "old-access"},
      {"empty refresh token keeps the old one",
       {{"/auth/refresh", json_reply(200, {{"access_token", "new-access-1"}, {"refresh_token", ""}})},
        {"/auth/me", json_reply(200, me)}},
       true, "new-access-1", "old-refresh", me, "new-access-1"},
      {"new refresh token",
       {{"/auth/refresh", json_reply(200, {{"access_token", "new-access-1"}, {"refresh_token", "new-refresh"}})},
        {"/auth/me", json_reply(200, me)}},
       true, "new-access-1", "new-refresh", me, "new-access-1"},
      {"refresh reply not JSON", {{"/auth/refresh", {.status = 200, .body = "<html>"}}},
       false, "old-access", "old-refresh", {{"id", "old"}}, "old-access"},
      {"profile refused",
       {{"/auth/refresh", json_reply(200, {{"access_token", "new-access-1"}, {"refresh_token", "new-refresh"}})},
        {"/auth/me", json_reply(401, {{"code", "INVALID_TOKEN"}})}},
       false, "new-access-1", "new-refresh", {{"id", "old"}}, "old-access"},
      {"profile not JSON keeps the old profile",
       {{"/auth/refresh", json_reply(200, {{"access_token", "new-access-1"}})},
        {"/auth/me", {.status = 200, .body = "plain"}}},
       true, "new-access-1", "old-refresh", {{"id", "old"}}, "new-access-1"},
  };
  for (const Case& c : cases) {
    for (const auto& [path, reply] : c.replies) fake.script(path, reply);
    CloudClient client = restored("old-access", "old-refresh");
    EXPECT_EQ(try_refresh_token(client), c.refreshed) << c.name;
    EXPECT_EQ(client.auth_token, c.access) << c.name;
    EXPECT_EQ(client.refresh_token, c.refresh) << c.name;
    EXPECT_EQ(client.account_info, c.profile) << c.name;
    ASSERT_TRUE(stored_session().has_value()) << c.name;
    EXPECT_EQ(stored_session()->auth_token, c.stored_access) << c.name;
  }
  for (const auto& request : requests_to("/auth/refresh")) {
    EXPECT_EQ(json::parse(request.body), (json{{"refresh_token", "old-refresh"}}));
  }
  for (const auto& request : requests_to("/auth/me")) EXPECT_EQ(request.header("Authorization"), "Bearer new-access-1");
}

TEST_F(RefreshAtScriptedCloud, NoRefreshTokenSendsNothing) {
  for (std::optional<std::string> refresh : {std::optional<std::string>(), std::optional<std::string>("")}) {
    CloudClient client = restored("old-access", refresh);
    EXPECT_FALSE(try_refresh_token(client));
  }
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(log_.messages("[Cloud] no refresh token available").size(), 2u);
}

TEST_F(RefreshAtScriptedCloud, OtherRejectionOfTheStoredTokenAlsoRefreshes) {
  fake.script("/auth/me", {.status = 503, .body = "busy"});
  fake.script("/auth/refresh", json_reply(500, {{"code", "down"}}));
  CloudClient client = restored("old-access", "old-refresh");
  verify_persisted_session(client);
  EXPECT_FALSE(client.logged_in || client.auth_token);
  EXPECT_FALSE(fs::exists(session_file_path(kAuthFile)));
  EXPECT_EQ(log_.messages("[Cloud]"),
            (std::vector<std::string>{"[Cloud] persisted token invalid (503 Service Unavailable), attempting refresh",
                                      "[Cloud] attempting token refresh",
                                      "[Cloud] token refresh returned 500 Internal Server Error"}));
  EXPECT_EQ(requests_to("/auth/refresh").size(), 1u) << "one refresh, no retry";
}

}  // namespace
}  // namespace wexo::cloud
