// The main window's capability and the host's plugin commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "support/test_app.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;

// Checks the capability table of the built-in context, then sends plugin commands to test apps
// through invoke_and_wait. A call passes the access check first, then the argument check, then the
// plugin's own work, and the error text shows at which stage it stopped. An app made here has to
// be stopped again, by the fixture's TearDown or at the end of the test.
TEST(Capability, HoldsTheResolvedTableOfAllowedKeys) {
  const auto context = host::build_application_context();
  ASSERT_TRUE(context.ok()) << context.error();
  const auto& allowed = context->capability.allowed;
  // The per-plugin counts below also add up to 116, so a key of some other plugin would show up as
  // a difference. Adding a permission means changing both numbers.
  EXPECT_EQ(allowed.size(), 116u);
  EXPECT_TRUE(std::is_sorted(allowed.begin(), allowed.end()));
  const auto count = [&](std::string_view plugin) {
    // The bar is part of the prefix, so that a plugin is not credited with the keys of another
    // whose name merely begins the same.
    return std::count_if(allowed.begin(), allowed.end(),
                         [&](std::string_view key) { return key.starts_with("plugin:" + std::string(plugin) + "|"); });
  };
  const std::pair<const char*, long> per_plugin[] = {
      {"app", 7},  {"event", 4},     {"image", 5}, {"menu", 22}, {"path", 8},    {"resources", 1},
      {"tray", 11}, {"webview", 4},  {"window", 27}, {"deep-link", 1}, {"dialog", 3}, {"fs", 9},
      {"os", 7},   {"process", 2},   {"shell", 1}, {"updater", 4},
  };
  for (const auto& [plugin, expected] : per_plugin) EXPECT_EQ(count(plugin), expected) << plugin;
  EXPECT_TRUE(context->capability.allows("plugin:fs|scope-app-recursive", "main"));
  // The main window may use this key, as a later test shows; the capability is tied to the window
  // as well as to the key.
  EXPECT_FALSE(context->capability.allows("plugin:app|version", "other-window"));
}

// gtest builds a new fixture object for each test, so no app is shared, and TearDown stops it even
// when an ASSERT has ended the test early.
class PluginTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(PluginTest, RefusesWhatTheCapabilityDoesNotAllow) {
  // An unknown plugin and a bare prefix get the same text as a known command that is not allowed,
  // so the answer does not tell them apart.
  for (const char* command :
       {"plugin:window|maximize", "plugin:window|minimize", "plugin:window|close", "plugin:window|start_dragging",
        "plugin:dialog|ask", "plugin:dialog|confirm", "plugin:os|hostname", "plugin:fs|write_file",
        "plugin:fs|write_text_file", "plugin:fs|write", "plugin:fs|create", "plugin:fs|remove", "plugin:fs|rename",
        "plugin:fs|copy_file", "plugin:fs|truncate", "plugin:shell|execute", "plugin:shell|spawn",
        "plugin:shell|kill", "plugin:shell|stdin_write", "plugin:deep-link|register", "plugin:deep-link|unregister",
        "plugin:deep-link|is_registered", "plugin:nothing|at_all", "plugin:"}) {
    EXPECT_EQ(invoke_and_wait(app_, command).error(), "Command " + std::string(command) + " not allowed by ACL");
  }
}

TEST_F(PluginTest, AllowedCommandsReachTheirPlugin) {
  EXPECT_EQ(invoke_and_wait(app_, "plugin:app|version").body, json("1.3.0"));
  EXPECT_EQ(invoke_and_wait(app_, "plugin:app|name").body, json("Wexo"));
  EXPECT_EQ(invoke_and_wait(app_, "plugin:app|identifier").body, json(app_.context().config.identifier));
  EXPECT_EQ(invoke_and_wait(app_, "plugin:os|platform").body, json("linux"));
  EXPECT_EQ(invoke_and_wait(app_, "plugin:os|family").body, json("unix"));
  EXPECT_TRUE(invoke_and_wait(app_, "plugin:os|arch").body.is_string());
  EXPECT_TRUE(invoke_and_wait(app_, "plugin:deep-link|get_current").body.is_null());

  EXPECT_TRUE(invoke_and_wait(app_, "plugin:window|set_title", {{"value", "Budgets | Wexo App"}}).ok);
  EXPECT_EQ(app_.window_title(), "Budgets | Wexo App");
  // This command passes the access check and stops later, hence "not provided" and not the ACL
  // text.
  EXPECT_TRUE(invoke_and_wait(app_, "plugin:window|internal_toggle_maximize").error().find("not provided") !=
              std::string::npos);
}

TEST_F(PluginTest, PluginArgumentsAreChecked) {
  EXPECT_EQ(invoke_and_wait(app_, "plugin:window|set_title").error(),
            "invalid args `value` for command `plugin:window|set_title`: command plugin:window|set_title missing "
            "required key value");
}

TEST_F(PluginTest, ShellOpensOnlyAddressesOfItsDefaultRule) {
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "https://", "-x", "/usr/bin/xterm"}) {
    const auto answer = invoke_and_wait(app_, "plugin:shell|open", {{"path", refused}});
    EXPECT_FALSE(answer.ok) << refused;
    EXPECT_NE(answer.error().find("open rule"), std::string::npos) << refused << ": " << answer.error();
  }
}

TEST_F(PluginTest, ProgramCommandsNeedNoCapability) {
  // No capability names the command: the call gets past the check to its own arguments.
  EXPECT_EQ(invoke_and_wait(app_, "financial_plan_generate").error(),
            "invalid args `risk_tolerance` for command `financial_plan_generate`: command financial_plan_generate "
            "missing required key risk_tolerance");
}

TEST(DeepLink, AnswersTheAddressTheProgramStartedWith) {
  // The address comes back in a list of one; an app started without an address, such as the
  // fixture's, answers null.
  auto app = testing::make_test_app({.deep_link = "wexo://auth/callback?access_token=a"});
  EXPECT_EQ(invoke_and_wait(app, "plugin:deep-link|get_current").body, json::array({"wexo://auth/callback?access_token=a"}));
  testing::stop_test_app(app);
}

TEST(Process, ExitAndRestartGoToTheProcessControl) {
  std::atomic<int> exit_code = -1;
  std::atomic<bool> restarted = false;
  // These hooks take the place of really ending the process. They write to local variables by
  // reference, so the app has to be stopped before those go out of scope.
  auto app = testing::make_test_app(
      {.process = {.exit = [&](int code) { exit_code = code; }, .restart = [&] { restarted = true; }}});
  EXPECT_TRUE(invoke_and_wait(app, "plugin:process|exit", {{"code", 3}}).ok);
  EXPECT_EQ(exit_code, 3);
  EXPECT_TRUE(invoke_and_wait(app, "plugin:process|restart").ok);
  EXPECT_TRUE(restarted);
  testing::stop_test_app(app);
}

}  // namespace
}  // namespace wexo
