// The updater plugin through the host's call path: its settings, its ACL
// entries and its two commands; and the real program replacing its own file
// with a signed update and restarting into it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>

#include "config/settings.h"
#include "host/app_context.h"
#include "support/fake_https_server.h"
#include "support/minisign_signer.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace wexo {
namespace {

using testing::FakeHttpsServer;
using testing::invoke_and_wait;
using testing::MinisignSigner;

json manifest(const std::string& version, const std::string& url, const std::string& signature) {
  return {{"version", version},
          {"notes", "Faster budgets"},
          {"pub_date", "2026-12-01T10:00:00Z"},
          {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
}

TEST(UpdaterSettings, DefaultToTheCompiledInEndpointAndKey) {
  const auto context = host::build_application_context();
  ASSERT_TRUE(context.ok()) << context.error();
  ASSERT_FALSE(context->config.updater.endpoints.empty());
  EXPECT_EQ(config::setting_text("updater.endpoint"), context->config.updater.endpoints.front());
  EXPECT_EQ(config::setting_text("updater.pubkey"), context->config.updater.pubkey);
  EXPECT_FALSE(config::setting_text("updater.pubkey").empty());
}

class UpdaterPlugin : public ::testing::Test {
 protected:
  // The settings are written before the application can read any.
  void SetUp() override {
    testing::use_test_settings({{"updater.endpoint", server_.origin() + "/update.json"},
                                {"updater.pubkey", signer_.public_key_base64()}});
    app_.emplace(testing::make_test_app());
  }
  void TearDown() override {
    if (app_) testing::stop_test_app(*app_);
  }
  const host::AppHandle& app() const { return *app_; }

  MinisignSigner signer_;
  FakeHttpsServer server_;
  std::optional<host::AppHandle> app_;
};

TEST_F(UpdaterPlugin, SettingsJsonOverridesTheEndpointAndKey) {
  EXPECT_EQ(config::setting_text("updater.endpoint"), server_.origin() + "/update.json");
  EXPECT_EQ(config::setting_text("updater.pubkey"), signer_.public_key_base64());
}

TEST_F(UpdaterPlugin, TheCapabilityLetsThePageCallBothCommands) {
  server_.script("/update.json", {.body = manifest("1.3.0", server_.origin() + "/f", "").dump()});
  EXPECT_TRUE(invoke_and_wait(app(), "plugin:updater|check").ok);
  const auto unknown = invoke_and_wait(app(), "plugin:updater|download_and_install", {{"rid", 1}});
  EXPECT_EQ(unknown.error(), "no update found under rid 1: check for updates again");
  // Allowed too, but this host carries only the two that the page calls.
  for (const char* command : {"plugin:updater|download", "plugin:updater|install"}) {
    const auto answer = invoke_and_wait(app(), command);
    EXPECT_NE(answer.error().find("not provided"), std::string::npos) << command << ": " << answer.error();
  }
}

TEST_F(UpdaterPlugin, CheckAnswersNullWhenNothingIsNewer) {
  server_.script("/update.json", {.body = manifest("1.3.0", server_.origin() + "/f", "c2ln").dump()});
  const auto answer = invoke_and_wait(app(), "plugin:updater|check");
  ASSERT_TRUE(answer.ok) << answer.error();
  EXPECT_TRUE(answer.body.is_null()) << answer.body;
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, "/update.json");
}

TEST_F(UpdaterPlugin, CheckAnswersTheNewerUpdateUnderAFreshRid) {
  for (int i = 0; i < 2; ++i) {
    server_.script("/update.json", {.body = manifest("1.4.0", server_.origin() + "/f", "c2ln").dump()});
  }
  const auto first = invoke_and_wait(app(), "plugin:updater|check");
  ASSERT_TRUE(first.ok) << first.error();
  EXPECT_EQ(first.body, (json{{"rid", 1},
                              {"version", "1.4.0"},
                              {"current_version", "1.3.0"},
                              {"date", "2026-12-01T10:00:00Z"},
                              {"body", "Faster budgets"}}));
  const auto second = invoke_and_wait(app(), "plugin:updater|check");
  ASSERT_TRUE(second.ok) << second.error();
  EXPECT_EQ(second.body["rid"], 2);
  // Only the latest check's update can be installed.
  EXPECT_EQ(invoke_and_wait(app(), "plugin:updater|download_and_install", {{"rid", 1}}).error(),
            "no update found under rid 1: check for updates again");
}

TEST_F(UpdaterPlugin, CheckFailuresReachThePage) {
  server_.script("/update.json", {.status = 404});
  EXPECT_EQ(invoke_and_wait(app(), "plugin:updater|check").error(), "update check failed: HTTP 404");
  server_.script("/update.json", {.body = "not json"});
  EXPECT_EQ(invoke_and_wait(app(), "plugin:updater|check").error(), "invalid update manifest: not JSON");
}

TEST_F(UpdaterPlugin, AnUnsignedUpdateIsRefusedBeforeAnyDownload) {
  server_.script("/update.json", {.body = manifest("1.4.0", server_.origin() + "/f", "").dump()});
  const auto found = invoke_and_wait(app(), "plugin:updater|check");
  ASSERT_TRUE(found.ok) << found.error();
  const auto answer = invoke_and_wait(app(), "plugin:updater|download_and_install",
                                      {{"rid", found.body["rid"]}, {"onEvent", "__CHANNEL__:7"}});
  EXPECT_EQ(answer.error(), "the update is not signed");
  EXPECT_EQ(server_.requests().size(), 1u);  // the manifest only
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The real program installs a signed update over its own file, keeps
// running, and "plugin:process|restart" starts the new file.
TEST(UpdaterProcess, InstallsOverItsOwnFileAndRestartsIntoIt) {
  const testing::TempDir dir("wexo-installed-");
  const std::filesystem::path program = dir.path() / "wexo-shell";
  std::filesystem::copy_file(WEXO_SHELL_PATH, program);
  const std::string update = "#!/bin/sh\necho 'the updated wexo-shell runs'\n";

  MinisignSigner signer;
  FakeHttpsServer server;
  server.script("/update.json",
                {.body = manifest("1.4.0", server.origin() + "/1.4.0/wexo-shell", signer.signature_base64(update)).dump()});
  server.script("/1.4.0/wexo-shell", {.body = update});
  testing::use_test_settings(
      {{"updater.endpoint", server.origin() + "/update.json"}, {"updater.pubkey", signer.public_key_base64()}});

  testing::RunningShell shell = testing::start_shell({"--headless"}, {}, std::nullopt, program);
  ASSERT_NE(shell.port, 0);
  const json found = testing::invoke_shell(shell, "plugin:updater|check");
  ASSERT_EQ(found["status"], 200) << found;
  EXPECT_EQ(found["body"]["version"], "1.4.0");
  const json installed =
      testing::invoke_shell(shell, "plugin:updater|download_and_install", {{"rid", found["body"]["rid"]}});
  EXPECT_EQ(installed, (json{{"status", 200}, {"body", nullptr}}));
  EXPECT_EQ(read_file(program), update);
  EXPECT_EQ(std::filesystem::status(program).permissions(), std::filesystem::perms(0755));
  // Still the running program until it restarts.
  EXPECT_EQ(testing::invoke_shell(shell, "is_backend_ready")["body"], json(true));

  // The restart replaces the process before it answers: the call ends when
  // the connection does, which a program that still runs would hold open.
  auto restart = std::async(std::launch::async, [&shell] {
    try {
      (void)testing::invoke_shell(shell, "plugin:process|restart");
    } catch (const std::exception&) {
      // the connection closed without an answer, as expected
    }
  });
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, shell.output), nullptr) << "the restarted program printed nothing";
  EXPECT_STREQ(line, "the updated wexo-shell runs\n");
  testing::stop_shell(shell);
  restart.wait();
}

}  // namespace
}  // namespace wexo
