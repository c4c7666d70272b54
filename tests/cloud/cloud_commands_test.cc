// The cloud account commands through the command table, against the real
// account server: register, verify, status across a restart, sign-out.
#include "commands/cloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cloud/cloud_fixture.h"
#include "support/relay_phone.h"
#include "support/test_app.h"

namespace wexo::commands::cloud {
namespace {

namespace fs = std::filesystem;
using testing::Answer;
using testing::invoke_and_wait;
using testing::make_test_app;
using testing::stop_test_app;

using CloudCommands = testing::AccountServerCloud;

// Returns the whole body so that callers can compare it exactly. When signed out it must be
// {"authenticated": false} with no account member.
json account_status(const host::AppHandle& app) {
  const Answer answer = invoke_and_wait(app, "cloud_account_status");
  EXPECT_TRUE(answer.ok) << answer.body;
  return answer.body;
}

TEST_F(CloudCommands, RegisterVerifyRestartAndSignOut) {
  // Lives outside the blocks, so the account seen at verification can be compared with what the
  // later applications report.
  json account;
  {
    // Each run has its own block and is stopped at its end, so the next application can know the
    // session only from what was saved.
    host::AppHandle app = make_test_app();
    EXPECT_EQ(account_status(app), (json{{"authenticated", false}}));
    const Answer registered = invoke_and_wait(
        app, "cloud_register", {{"email", kEmail}, {"password", kPassword}, {"display_name", "Ada"}});
    ASSERT_TRUE(registered.ok) << registered.body;
    EXPECT_EQ(registered.body, (json{{"status", "verification_required"}, {"email", kEmail}, {"code_delivery", "terminal"}}));
    // The code is taken from the test server, in place of the message a user would read. Verifying
    // also signs in: the status below is authenticated without any cloud_login.
    const Answer verified =
        invoke_and_wait(app, "cloud_verify_email", {{"email", kEmail}, {"code", server.code_for(kEmail)}});
    ASSERT_TRUE(verified.ok) << verified.body;
    account = verified.body["account"];
    EXPECT_EQ(account_status(app), (json{{"authenticated", true}, {"account", account}}));
    stop_test_app(app);
  }
  {
    host::AppHandle restarted = make_test_app();  // the session comes back from auth.json
    EXPECT_EQ(account_status(restarted), (json{{"authenticated", true}, {"account", account}}));
    const Answer out = invoke_and_wait(restarted, "cloud_logout");
    ASSERT_TRUE(out.ok) << out.body;
    EXPECT_EQ(out.body, (json{{"ok", true}}));
    EXPECT_EQ(account_status(restarted), (json{{"authenticated", false}}));
    EXPECT_FALSE(fs::exists(wexo::cloud::session_file_path(wexo::cloud::kAuthFile)));
    stop_test_app(restarted);
  }
  // A third start shows that the sign-out lasts: with the session file gone there is nothing to
  // restore.
  host::AppHandle again = make_test_app();
  EXPECT_EQ(account_status(again), (json{{"authenticated", false}}));
  const Answer login = invoke_and_wait(again, "cloud_login", {{"email", kEmail}, {"password", kPassword}});
  ASSERT_TRUE(login.ok) << login.body;
  EXPECT_EQ(login.body["account"]["id"], account["id"]);
  const Answer refused = invoke_and_wait(again, "cloud_login", {{"email", kEmail}, {"password", "wrong password!"}});
  // The error joins the server's code and its text with a colon.
  EXPECT_EQ(refused.error(), "INVALID_CREDENTIALS: The e-mail address or password is incorrect.");
  stop_test_app(again);
}

// The page asks for the status as soon as it loads, which may be before the
// start-up task has checked the restored session: the answer must already
// hold the outcome of that check.
TEST_F(CloudCommands, StatusChecksTheRestoredSessionBeforeAnswering) {
  make_verified_account();
  const json signed_in = server_sign_in();
  // Spends the refresh token once, so the copy saved below can no longer renew the session.
  ASSERT_EQ(server.post_json("/auth/refresh", {{"refresh_token", signed_in["refresh_token"]}}).status, 200);
  {
    wexo::cloud::CloudClient earlier_run;  // its tokens: the access token revoked, the refresh token used up
    earlier_run.auth_token = "revoked-access-token";
    earlier_run.refresh_token = signed_in["refresh_token"].get<std::string>();
    earlier_run.account_info = signed_in["account"];
    earlier_run.logged_in = true;
    // Writes the session file as an earlier run would have left it, claiming to be signed in with
    // tokens that the server refuses.
    earlier_run.save_auth();
  }
  host::AppHandle app = make_test_app();  // runs no start-up task
  EXPECT_EQ(account_status(app), (json{{"authenticated", false}}));
  // The failed check also removes the saved session, so the next start does not try it again.
  EXPECT_FALSE(fs::exists(wexo::cloud::session_file_path(wexo::cloud::kAuthFile)));
  stop_test_app(app);
}

TEST_F(CloudCommands, SignOutStopsARunningRelayFirstAndKeepsTheSettings) {
  make_verified_account();
  host::AppHandle app = make_test_app();
  ASSERT_TRUE(invoke_and_wait(app, "cloud_login", {{"email", kEmail}, {"password", kPassword}}).ok);
  const CloudState cloud = *app.state<CloudState>();
  const MobileRelayState relay = *app.state<MobileRelayState>();
  ASSERT_EQ(invoke_and_wait(app, "mobile_access_set_enabled", {{"enabled", true}}).body["relay_running"], true);
  // The phone uses a sign-in of its own to the same account, with a token separate from the
  // application's.
  auto phone = testing::RelayPhone::connect(server.port(), server_sign_in()["access_token"]);
  ASSERT_TRUE(phone.ok()) << phone.error();
  // Waiting for the hello makes sure that the relay is really connected. Without it the sign-out
  // could come before there was a connection to close.
  ASSERT_TRUE((*phone)->receive()) << "the desktop's hello: the relay is connected";

  // Drops the lines of the set-up, so that the counts and the order below concern the sign-out
  // alone.
  log_.clear();
  EXPECT_EQ(invoke_and_wait(app, "cloud_logout").body, (json{{"ok", true}}));
  EXPECT_FALSE(relay->lock()->running());
  EXPECT_EQ(log_.messages("[Cloud] Stopped mobile relay on logout").size(), 1u);
  const std::vector<std::string> order = log_.messages("[");
  const auto stopped = std::find(order.begin(), order.end(), "[MobileRelay] relay task stopped");
  // Must hold before the next line, which steps past the found entry; that is not allowed at the
  // end of the list.
  ASSERT_NE(stopped, order.end());
  // The sign-out reports the stop only after the relay's task has ended, with no other bracketed
  // line between the two.
  EXPECT_EQ(*std::next(stopped), "[Cloud] Stopped mobile relay on logout");
  EXPECT_FALSE(fs::exists(wexo::cloud::session_file_path(wexo::cloud::kRelayTokenFile)));
  EXPECT_TRUE(testing::hears_desktop_offline(**phone)) << "the relay's connection is gone";
  {
    auto client = cloud->lock();
    // The block releases the client's lock before the second cloud_logout, which works on the same
    // client. The session is gone from memory, while the choice to allow mobile access stays, here
    // and in its file.
    EXPECT_FALSE(client->auth_token || client->refresh_token || client->account_info || client->logged_in);
    EXPECT_TRUE(client->mobile_access_enabled);
  }
  EXPECT_TRUE(fs::exists(wexo::cloud::session_file_path(wexo::cloud::kMobileFile)));

  log_.clear();
  // Signing out twice is not an error: the answer is the same, and as no relay is running, none is
  // reported as stopped.
  EXPECT_EQ(invoke_and_wait(app, "cloud_logout").body, (json{{"ok", true}})) << "signed out already";
  EXPECT_TRUE(log_.messages("[Cloud] Stopped mobile relay").empty());
  stop_test_app(app);
}

}  // namespace
}  // namespace wexo::commands::cloud
