// The mobile-access commands through the command table, with the real
// account server as the cloud and its relay: the switch signed out and
// signed in, one relay task at most, the token file, the diagnostics.
#include "commands/mobile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cloud/cloud_fixture.h"
#include "cloud/mobile_relay/relay_log.h"
#include "support/relay_phone.h"
#include "support/test_app.h"

namespace wexo::commands::mobile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::invoke_and_wait;
using testing::make_test_app;
using testing::stop_test_app;

using MobileAccess = testing::AccountServerCloud;

// Switches mobile access on and off through the app's commands and compares the replies with what
// is left on disk, in the logs and at a connected phone. The helper answer() fails the test when a
// command is rejected, but a body with "ok" false still counts as answered, which is how the
// signed-out case reports its problem. The signed-in test depends on its order: sign in, switch
// on, connect the phone, read the diagnostics, switch off. Each test makes its own app and stops
// it at the end.
json answer(const host::AppHandle& app, const std::string& command, const json& args = json::object()) {
  const testing::Answer answered = invoke_and_wait(app, command, args);
  EXPECT_TRUE(answered.ok) << command << ": " << answered.body;
  return answered.body;
}

// A file that cannot be opened reads as empty text, in which no token would be found. The callers
// therefore also check that the file exists or that an expected line is in it.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(MobileAccess, SwitchedOnSignedOutTheFlagIsSavedAndNothingStarts) {
  host::AppHandle app = make_test_app();
  EXPECT_EQ(answer(app, "mobile_access_set_enabled", {{"enabled", true}}),
            (json{{"enabled", true},
                   {"error", "Not logged in \u2014 relay requires cloud authentication."},
                   {"ok", false}}));
  // The wish and the state are reported separately: the switch stays on although no relay is
  // running.
  EXPECT_EQ(answer(app, "mobile_access_get_status"),
            (json{{"authenticated", false}, {"enabled", true}, {"relay_running", false}}));
  EXPECT_TRUE(fs::exists(wexo::cloud::session_file_path(wexo::cloud::kMobileFile)));

  // The temporary stream is destroyed at the end of the statement, so the text is written and the
  // file closed before the next command runs.
  std::ofstream(wexo::cloud::session_file_path(wexo::cloud::kRelayTokenFile)) << "left over";
  EXPECT_EQ(answer(app, "mobile_access_set_enabled", {{"enabled", false}}),
            (json{{"enabled", false}, {"ok", true}, {"relay_running", false}}));
  EXPECT_FALSE(fs::exists(wexo::cloud::session_file_path(wexo::cloud::kRelayTokenFile))) << "a leftover token file goes";
  stop_test_app(app);
}

TEST_F(MobileAccess, SwitchedOnSignedInTheRelayServesThePhoneUntilSwitchedOff) {
  make_verified_account();
  host::AppHandle app = make_test_app();
  answer(app, "cloud_login", {{"email", kEmail}, {"password", kPassword}});
  // Copied out so that the session's lock is released again at once. An empty token could not slip
  // through the checks below, because searching for empty text finds a match at position 0.
  const std::string token = (*app.state<CloudState>())->lock()->auth_token.value_or("");

  EXPECT_EQ(answer(app, "mobile_access_set_enabled", {{"enabled", true}}),
            (json{{"enabled", true}, {"ok", true}, {"relay_running", true}}));
  // Switching on twice gives the same reply. The log count below shows that the second call did
  // not start another task.
  EXPECT_EQ(answer(app, "mobile_access_set_enabled", {{"enabled", true}}),
            (json{{"enabled", true}, {"ok", true}, {"relay_running", true}}));
  EXPECT_EQ(log_.messages("[MobileRelay] starting relay task").size(), 1u) << "one relay task only";
  EXPECT_EQ(answer(app, "mobile_access_get_status"),
            (json{{"authenticated", true}, {"enabled", true}, {"relay_running", true}}));

  const fs::path token_file = wexo::cloud::session_file_path(wexo::cloud::kRelayTokenFile);
  struct stat info {};
  ASSERT_EQ(::stat(token_file.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: the owner may read and write,
  // and nobody else may do either.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string stored = read_all(token_file);
  EXPECT_EQ(stored.find(token), std::string::npos) << "protected, not in the clear";
  const auto plain = wexo::cloud::unseal(stored);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(*plain, json({{"auth_token", token}}).dump());

  // The phone uses the token of a separate sign-in to the same account, not the one held by the
  // app.
  auto phone = testing::RelayPhone::connect(server.port(), server_sign_in()["access_token"]);
  ASSERT_TRUE(phone.ok()) << phone.error();
  // The greeting arrives before any request is made, so it is taken off the connection first.
  const auto hello = (*phone)->receive();
  ASSERT_TRUE(hello);
  EXPECT_EQ((*hello)["type"], "hello");
  const auto dashboard = (*phone)->request("d1", "finance_dashboard");
  ASSERT_TRUE(dashboard);
  EXPECT_TRUE((*dashboard)["data"].is_object()) << *dashboard;

  std::this_thread::sleep_for(300ms);  // the relay's lines are written in the background
  const json diagnostics = answer(app, "mobile_relay_diagnostics");
  EXPECT_EQ(diagnostics["has_auth_token"], true);
  EXPECT_EQ(diagnostics["has_device_id"], true);
  EXPECT_EQ(diagnostics["mobile_enabled"], true);
  EXPECT_EQ(diagnostics["relay_running"], true);
  EXPECT_EQ(diagnostics["relay_token_file_exists"], true);
  // A lower bound, so that further log lines do not break the test.
  EXPECT_GE(diagnostics["debug_log_lines"].get<int>(), 8) << diagnostics;
  const std::string log_text = read_all(wexo::cloud::mobile_relay::relay_log_path());
  // Finding this line proves that the log was really read, which gives the token check after it
  // its meaning.
  EXPECT_NE(log_text.find("received cmd=finance_dashboard req_id=d1"), std::string::npos) << log_text;
  EXPECT_EQ(log_text.find(token), std::string::npos) << "the token never reaches the log";
  for (const auto& line : log_.messages()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  ASSERT_EQ(::stat(wexo::cloud::mobile_relay::relay_log_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_EQ(answer(app, "mobile_access_set_enabled", {{"enabled", false}}),
            (json{{"enabled", false}, {"ok", true}, {"relay_running", false}}));
  EXPECT_FALSE(fs::exists(token_file));
  // Checked while the app is still running, so the phone's notice comes from the switch and not
  // from the app shutting down.
  EXPECT_TRUE(testing::hears_desktop_offline(**phone));
  stop_test_app(app);
}

}  // namespace
}  // namespace wexo::commands::mobile
