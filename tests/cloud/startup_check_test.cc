// The start-up task settles a restored session against the account server
// before it tells the page "auth_ready".
#include "main/startup_tasks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <vector>

#include "cloud/cloud_fixture.h"
#include "config/data_dir.h"
#include "support/test_app.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using StartupCheck = testing::AccountServerCloud;

void store_session(const std::string& access, const std::string& refresh) {
  cloud::CloudClient client;
  client.auth_token = access;
  client.refresh_token = refresh;
  client.account_info = json{{"id", "stale"}};
  client.save_auth();
}

std::string relay_debug_log() {
  std::ifstream in(config::data_dir() / "relay_debug.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the start-up task on this thread and gives, for each "auth_ready",
// whether "auth.json" existed when it went out.
std::vector<bool> run_startup(const host::AppHandle& app) {
  std::mutex mutex;
  std::vector<bool> session_file_at_ready;
  app.events().listen("auth_ready");
  app.events().subscribe([&](std::shared_ptr<const std::string>) {
    std::lock_guard lock(mutex);
    session_file_at_ready.push_back(fs::exists(cloud::session_file_path(cloud::kAuthFile)));
  });
  auth_bootstrap_task(app, *app.state<CloudState>(), *app.state<MobileRelayState>());
  // The relay log's lines are written by one serial writer: wait until it
  // has written the start-up line.
  std::promise<void> written;
  app.runtime().spawn_serial([&written] { written.set_value(); });
  written.get_future().wait();
  std::lock_guard lock(mutex);
  return session_file_at_ready;
}

TEST_F(StartupCheck, ValidSessionGetsTheServersProfileBeforeAuthReady) {
  make_verified_account();
  const json signed_in = server_sign_in();
  store_session(signed_in["access_token"], signed_in["refresh_token"]);
  host::AppHandle app = testing::make_test_app();  // restores the session

  EXPECT_EQ(run_startup(app), std::vector<bool>{true});
  EXPECT_EQ((*app.state<CloudState>())->lock()->account_info, signed_in["account"]);
  EXPECT_NE(relay_debug_log().find("mobile_enabled=false, has_token=true"), std::string::npos) << relay_debug_log();
  testing::stop_test_app(app);
}

TEST_F(StartupCheck, RejectedSessionWithoutARefreshIsClearedBeforeAuthReady) {
  store_session("not-a-token-of-this-server", "nor-a-refresh-token");
  host::AppHandle app = testing::make_test_app();
  ASSERT_TRUE((*app.state<CloudState>())->lock()->logged_in);

  EXPECT_EQ(run_startup(app), std::vector<bool>{false});
  EXPECT_EQ((*app.state<CloudState>())->lock()->get_account_status(), (json{{"authenticated", false}}));
  EXPECT_NE(relay_debug_log().find("has_token=false"), std::string::npos) << relay_debug_log();
  testing::stop_test_app(app);
}

}  // namespace
}  // namespace wexo
