// The running program and the account server: mobile access switched on,
// the relay connects, a phone's "finance_dashboard" is answered, sign-out
// closes the relay; a start with mobile access on and a session held starts
// the relay by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/account_server.h"
#include "support/relay_phone.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace wexo {
namespace {

constexpr const char* kRelayEmail = "ada@example.com";
constexpr const char* kRelayPassword = "a long enough passphrase 42";

json relay_answered(const json& reply) {
  EXPECT_EQ(reply["status"], 200) << reply.dump();
  return reply["body"];
}

// A phone of the account, signed in at the server itself, that has heard
// the desktop's hello.
std::unique_ptr<testing::RelayPhone> phone_of(const testing::AccountServer& server) {
  const auto login = server.post_json("/auth/login", {{"email", kRelayEmail}, {"password", kRelayPassword}});
  EXPECT_EQ(login.status, 200) << login.body;
  const std::string token = json::parse(login.body, nullptr, false).value("access_token", "");
  auto phone = testing::RelayPhone::connect(server.port(), token);
  EXPECT_TRUE(phone.ok()) << phone.error();
  if (!phone.ok()) return nullptr;
  const auto hello = (*phone)->receive(std::chrono::seconds(20));
  EXPECT_TRUE(hello && (*hello)["type"] == "hello") << (hello ? hello->dump() : "no hello");
  return std::move(*phone);
}

TEST(RelayProcess, APhoneReachesTheRunningProgramUntilSignOut) {
  testing::AccountServer server;
  testing::TempDir home;
  const std::vector<std::string> arguments = {"--headless", "--cloud", server.origin()};
  const std::vector<std::string> env = {"HOME=" + home.path().string()};
  {
    testing::RunningShell shell = testing::start_shell(arguments, env);
    relay_answered(testing::invoke_shell(shell, "cloud_register",
                                   {{"email", kRelayEmail}, {"password", kRelayPassword}, {"display_name", "Ada"}}));
    relay_answered(
        testing::invoke_shell(shell, "cloud_verify_email", {{"email", kRelayEmail}, {"code", server.code_for(kRelayEmail)}}));
    EXPECT_EQ(relay_answered(testing::invoke_shell(shell, "mobile_access_set_enabled", {{"enabled", true}})),
              (json{{"enabled", true}, {"ok", true}, {"relay_running", true}}));
    auto phone = phone_of(server);
    ASSERT_TRUE(phone);
    const auto dashboard = phone->request("d1", "finance_dashboard");
    ASSERT_TRUE(dashboard);
    EXPECT_TRUE((*dashboard)["error"].is_null()) << *dashboard;
    EXPECT_TRUE((*dashboard)["data"].is_object()) << *dashboard;
    testing::stop_shell(shell);
    EXPECT_TRUE(testing::hears_desktop_offline(*phone)) << "the relay ends with the program";
  }
  // Mobile access is on and the session is kept: the start-up starts the relay.
  testing::RunningShell shell = testing::start_shell(arguments, env);
  auto phone = phone_of(server);
  ASSERT_TRUE(phone);
  EXPECT_EQ(phone->request("t1", "active_tasks"), (json{{"data", json::array()}, {"error", nullptr}, {"req_id", "t1"}}));
  EXPECT_EQ(relay_answered(testing::invoke_shell(shell, "cloud_logout")), (json{{"ok", true}}));
  EXPECT_TRUE(testing::hears_desktop_offline(*phone)) << "sign-out closes the relay";
  const json diagnostics = relay_answered(testing::invoke_shell(shell, "mobile_relay_diagnostics"));
  EXPECT_EQ(diagnostics["relay_running"], false);
  EXPECT_EQ(diagnostics["relay_token_file_exists"], false);
  EXPECT_EQ(diagnostics["mobile_enabled"], true);
  std::ifstream log(home.path() / ".wexo" / "relay_debug.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("mobile_enabled=true, has_token=true"), std::string::npos) << text.str();
  testing::stop_shell(shell);
}

}  // namespace
}  // namespace wexo
