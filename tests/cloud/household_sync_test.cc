// The household sync requests against a scripted cloud (the answers and
// statuses the account server never gives, and a redirect that is not
// followed with the bearer), and the household commands
// through the command table against the real account server: the owner of
// a new workspace comes from the session (one without a user id creates
// none), and a signed-out sync sends nothing.
#include "cloud/household_sync.h"

#include <gtest/gtest.h>

#include <optional>

#include "cloud/cloud_fixture.h"
#include "cloud/shared_state.h"
#include "support/test_app.h"

namespace wexo::cloud {
namespace {

// Calls push and pull directly on a client whose peer is a scripted server, then runs household
// commands in a test app against a real account server. In the first half a reply is queued, the
// call is made, and the result is compared along with the requests the server recorded. The queue
// must be filled before the call. In the second half the tests share the app's session, which one
// test fills by signing in and another by writing to it under its lock.
constexpr const char* kPath = "/api/v1/household/sync";

class HouseholdSyncScripted : public testing::ScriptedCloud {
 protected:
  // The base class points the settings at the fake server and prepares the store. The token is
  // then assigned directly, so no sign-in request appears among those the server records.
  void SetUp() override {
    ScriptedCloud::SetUp();
    client_.auth_token = "token-1";
  }
  // Push and pull use the same path, so one helper serves both directions. Each call needs its own
  // queued reply.
  void script(int status, std::string body) { fake.script(kPath, {.status = status, .body = std::move(body)}); }
  CloudClient client_;
};

TEST_F(HouseholdSyncScripted, PushSendsThePayloadWithTheBearerAndGivesTheAnswer) {
  const json payload = {{"version", 1}, {"workspaces", json::array()}};
  script(200, R"({"ok":true,"workspace_count":0})");
  auto answer = household_sync_push(client_, payload);
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(*answer, (json{{"ok", true}, {"workspace_count", 0}}));
  const auto sent = requests_to(kPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer token-1");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  // Both sides are compared as parsed JSON, so key order and spacing in the sent body do not
  // matter here.
  EXPECT_EQ(json::parse(sent[0].body), payload);
}

TEST_F(HouseholdSyncScripted, AnswersAndStatusesOfBothDirections) {
  struct Case {
    const char* name;
    bool push;
    int status;
    std::string body;
    json answer;        // when it succeeds
    const char* error;  // nullptr: succeeds
  };
  // A 2xx status is a success even when the body is empty, is not JSON or is nested 300 deep, and
  // the answer is then null. Any other status in the table fails with the direction, the status
  // line and the raw body, so the empty 404 body leaves the text ending in a colon and a space.
  // The `{}` in the failing rows is a filler that is not compared.
  const Case cases[] = {
      {"push 201 empty body", true, 201, "", json(nullptr), nullptr},
      {"push 200 not JSON", true, 200, "stored", json(nullptr), nullptr},
      {"push 500", true, 500, "boom", {}, "Household sync push failed (500 Internal Server Error): boom"},
      {"pull 404", false, 404, "", {}, "Household sync pull failed (404 Not Found): "},
      {"pull 401 is not refreshed",
       false,
       401,
       R"({"code":"INVALID_TOKEN"})",
       {},
       R"(Household sync pull failed (401 Unauthorized): {"code":"INVALID_TOKEN"})"},
      {"pull copy",
       false,
       200,
       R"({"version":1,"workspaces":[]})",
       {{"version", 1}, {"workspaces", json::array()}},
       nullptr},
      {"pull too deep", false, 200, std::string(300, '[') + std::string(300, ']'), json(nullptr), nullptr},
  };
  for (const Case& c : cases) {
    script(c.status, c.body);
    const Result<json> answer = c.push ? household_sync_push(client_, json::object()) : household_sync_pull(client_);
    if (c.error) {
      ASSERT_FALSE(answer.ok()) << c.name;
      EXPECT_EQ(answer.error(), c.error) << c.name;
    } else {
      ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
      EXPECT_EQ(*answer, c.answer) << c.name;
    }
  }
  // Seven rows must give exactly seven requests. A refresh or a retry after the 401 or the 500
  // that reached this path again would raise the count.
  EXPECT_EQ(requests_to(kPath).size(), std::size(cases)) << "one attempt each";
}

TEST_F(HouseholdSyncScripted, ARedirectIsNotFollowedWithTheBearer) {
  testing::FakeHttpsServer elsewhere;
  // The second server has a valid answer ready, so a client that followed the redirect would
  // succeed and trip the failure check below instead of stopping on some other error.
  elsewhere.script(kPath, testing::json_reply(200, {{"version", 1}, {"workspaces", json::array()}}));
  for (const bool push : {true, false}) {
    // Status 307 asks the client to repeat the same method and body at the new address, so a push
    // that followed it would carry its payload there as well.
    fake.script(kPath, {.status = 307, .headers = {{"Location", elsewhere.origin() + kPath}}});
    const Result<json> answer = push ? household_sync_push(client_, json::object()) : household_sync_pull(client_);
    ASSERT_FALSE(answer.ok()) << push;
    EXPECT_EQ(answer.error(), std::string("Household sync ") + (push ? "push" : "pull") +
                                  " failed (307 Temporary Redirect): ")
        << push;
  }
  EXPECT_EQ(requests_to(kPath).size(), 2u);
  EXPECT_TRUE(elsewhere.requests().empty()) << "the token never leaves the cloud's address";
}

TEST_F(HouseholdSyncScripted, WithoutATokenNothingIsSent) {
  // An absent token and an empty one must both count as signed out. Testing for presence alone
  // would let the empty one through.
  for (const std::optional<std::string>& token : {std::optional<std::string>(), std::optional<std::string>("")}) {
    client_.auth_token = token;
    EXPECT_EQ(household_sync_push(client_, json::object()).error(), kNotLoggedIn);
    EXPECT_EQ(household_sync_pull(client_).error(), kNotLoggedIn);
  }
  EXPECT_TRUE(requests_to(kPath).empty());
}

// The page's view: the commands through the table, signed in at the real
// account server.
class HouseholdCommands : public testing::AccountServerCloud {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }
  testing::Answer call(const char* command, json args = json::object()) {
    return testing::invoke_and_wait(app_, command, std::move(args));
  }
  // Each test gets its own app, because a new fixture object is built for each test. The
  // initializer runs before SetUp(), so a setting read while the app is being made would be read
  // ahead of point_settings().
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(HouseholdCommands, TheOwnerIsTheSignedInUserAndSignedOutSyncIsRefused) {
  const std::string not_logged_in(kNotLoggedIn);
  // Sending an owner id does not stand in for a session: the command is still refused while signed
  // out.
  EXPECT_EQ(call("household_workspace_create", {{"name", "Home"}, {"owner_user_id", "u-page"}}).error(), not_logged_in);
  EXPECT_EQ(call("household_sync_push").error(), not_logged_in);
  EXPECT_EQ(call("household_sync_pull").error(), not_logged_in);

  make_verified_account();
  // Signing in through the command fills the app's own session, which the later commands read. A
  // sign-in at the server alone would leave the app signed out.
  const testing::Answer login = call("cloud_login", {{"email", kEmail}, {"password", kPassword}});
  ASSERT_TRUE(login.ok) << login.body;
  const std::string user_id = login.body["account"]["id"];
  ASSERT_FALSE(user_id.empty());

  // The id "u-page" differs from the account's id, so the owner found below shows which of the two
  // was used. Creation also adds the owner as the first member, with no invitation.
  const testing::Answer created = call("household_workspace_create", {{"name", " Home "}, {"owner_user_id", "u-page"}});
  ASSERT_TRUE(created.ok) << created.body;
  const json listed = call("household_workspace_list").body;
  ASSERT_EQ(listed["workspaces"].size(), 1u) << listed;
  EXPECT_EQ(listed["workspaces"][0]["owner_user_id"], user_id) << "not what the page sent";
  const json members = call("household_member_list", {{"workspace_id", created.body["workspace_id"]}}).body;
  ASSERT_EQ(members["members"].size(), 1u) << members;
  EXPECT_EQ(members["members"][0]["user_id"], user_id);
  EXPECT_EQ(
      call("household_member_update", {{"member_id", members["members"][0]["id"]}, {"patch_json", {{"role", "owner"}}}})
          .error(),
      "Role 'owner' cannot be granted: a workspace's owner is the user who created it");
  EXPECT_EQ(
      call("household_member_invite", {{"workspace_id", "w"}, {"user_id", 5}, {"display_name", ""}, {"role", ""}}).ok,
      false)
      << "a user id that is not text is refused before the handler";
}

TEST_F(HouseholdCommands, ASessionWithoutAUserIdCreatesNoWorkspace) {
  const std::string no_user_id = "The signed-in account has no user id \u2014 please sign in again.";
  struct Case {
    const char* name;
    std::optional<json> account_info;
  };
  // No row has a usable id or email: they are missing, empty, of the wrong type, or the profile is
  // not an object at all.
  const Case cases[] = {
      {"no profile", std::nullopt},
      {"profile without an id or email", json{{"name", "Ada"}}},
      {"empty id and email", json{{"id", ""}, {"email", ""}}},
      {"id neither text nor integer", json{{"id", 1.5}}},
      {"profile not an object", json("ada")},
  };
  auto session = app_.states().try_get<wexo::CloudState>();
  ASSERT_NE(session, nullptr);
  for (const Case& c : cases) {
    {
      // The guard must be gone before the command runs, hence the inner block. The command needs
      // the same session, and the test waits for its answer, so a lock still held here would block
      // both.
      auto client = (*session)->lock();
      // With a token set, the refusal comes from the profile and not from the signed-out check,
      // which has a different text.
      client->auth_token = "token-1";
      client->account_info = c.account_info;
    }
    EXPECT_EQ(call("household_workspace_create", {{"name", "Home"}}).error(), no_user_id) << c.name;
  }
  // Checked once after the loop, so a workspace left behind by any of the refused rows would show
  // up.
  EXPECT_EQ(call("household_workspace_list").body["workspaces"], json::array());
}

}  // namespace
}  // namespace wexo::cloud
