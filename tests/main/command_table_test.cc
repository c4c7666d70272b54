// Dispatch by name and the fixed answers of the commands answered so far.
#include "main/command_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_app.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;

// gtest builds a new fixture object for each TEST_F, so every test below starts with an app of its
// own and leaves nothing in it for the next one.
class CommandTableTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has left the test body early, so the app is stopped on that path too.
  void TearDown() override { testing::stop_test_app(app_); }
  host::AppHandle app_ = testing::make_test_app();
};

// The one accepted spelling comes first, so that the refusals after it can be laid to the changed
// name alone: another case, a blank before or after, a shortened name, no name at all.
TEST_F(CommandTableTest, NamesMatchExactly) {
  EXPECT_TRUE(invoke_and_wait(app_, "is_backend_ready").ok);
  for (const char* name : {"Is_backend_ready", " is_backend_ready", "is_backend_ready ", "is_backend", ""}) {
    const auto answer = invoke_and_wait(app_, name);
    EXPECT_FALSE(answer.ok) << name;
    // The refusal quotes the name as it was sent, with nothing trimmed. For the empty name the
    // text therefore holds two blanks in a row, "Command" and "not found" with nothing between
    // them.
    EXPECT_EQ(answer.error(), "Command " + std::string(name) + " not found");
  }
  // A name that no command has is refused the same way.
  EXPECT_EQ(invoke_and_wait(app_, "plan_generate").error(), "Command plan_generate not found");
}

// The review queue, the task statistics and the workflows have no handler: the admin console, the analytics
// and the workflows screens show this refusal.
TEST_F(CommandTableTest, ReviewQueueTaskStatisticsAndWorkflowsAreRefused) {
  for (const char* name : {"admin_list_submissions", "admin_review_submission", "analytics_summary", "analytics_by_skill",
                           "analytics_by_date", "workflow_list", "workflow_create", "workflow_delete", "workflow_run",
                           "workflow_history"}) {
    // All names get the same two arguments, whether or not they would suit them. The answer is
    // still the plain not-found text, so the lookup by name decides before arguments matter.
    EXPECT_EQ(invoke_and_wait(app_, name, {{"workflow_id", "w1"}, {"period", "all"}}).error(),
              "Command " + std::string(name) + " not found");
  }
}

TEST_F(CommandTableTest, IsBackendReadyIgnoresItsArguments) {
  // Surplus keys are no error for a command that takes nothing from the page, and their types do
  // not matter either.
  EXPECT_EQ(invoke_and_wait(app_, "is_backend_ready", {{"x", 1}, {"app", "no"}}).body, json(true));
}

// One app serves all the cases while the variable changes under it. An address worked out once and
// kept would pass the first case and fail the second, which expects port 9000 instead of 7878.
TEST_F(CommandTableTest, BackendUrlFollowsTheEnvironmentAtEveryCall) {
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    const char* expected;
  };
  // The default port belongs to two cases: the variable is unset, or its bytes are not valid
  // UTF-8. A value that is set but empty counts as a value and leaves nothing after the colon, and
  // text that is no number is passed through unchecked.
  const Case cases[] = {
      {"unset", nullptr, "http://127.0.0.1:7878"},
      {"set", "9000", "http://127.0.0.1:9000"},
      {"empty", "", "http://127.0.0.1:"},
      {"not a number", "abc", "http://127.0.0.1:abc"},
      {"not UTF-8", "\xff\xfe", "http://127.0.0.1:7878"},
  };
  for (const Case& c : cases) {
    if (c.value) {
      // The last argument lets setenv replace the value that the case before has left.
      setenv("WEXO_BACKEND_PORT", c.value, 1);
    } else {
      // Needed even for the first case, since the test process may have inherited the variable
      // from its surroundings.
      unsetenv("WEXO_BACKEND_PORT");
    }
    EXPECT_EQ(invoke_and_wait(app_, "get_backend_url").body, json(c.expected)) << c.name;
  }
  // The environment belongs to the whole process, not to the fixture, so the last case's value
  // would otherwise reach later tests.
  unsetenv("WEXO_BACKEND_PORT");
}

struct FixedAnswer {
  const char* command;
  // Empty braces make a JSON null here, while json::object() makes an empty object. Both forms
  // occur in the table, and a command without required arguments accepts either.
  json args;
  const char* answer;  // the exact wire text, keys in sorted order
};

TEST_F(CommandTableTest, PlaceholderCommandsAnswerTheirFixedValues) {
  // Commands with optional arguments have several rows, to show that a key left out, a null and a
  // real value give the same answer. The values are checked for type but not for sense: a budget
  // of -1, an empty playbook id and an unknown review action all pass.
  const FixedAnswer cases[] = {
      {"list_memories", {}, R"({"memories":[]})"},
      {"delete_memory", {{"memory_id", "m1"}}, R"({"status":"deleted"})"},
      {"list_memory_suggestions", {}, R"({"suggestions":[]})"},
      {"review_memory_suggestion", {{"suggestion_id", "s"}, {"action", "anything"}}, R"({"status":"ok"})"},
      {"get_memory_dashboard", {},
       R"({"learning_count":0,"memory_count":0,"playbook_count":0,"suggestion_count":0})"},
      {"list_playbooks", {}, R"({"playbooks":[]})"},
      {"delete_playbook", {{"playbook_id", ""}}, R"({"status":"deleted"})"},
      {"list_learnings", {}, R"({"learnings":[]})"},
      {"delete_learning", {{"learning_id", "l"}}, R"({"status":"deleted"})"},
      {"set_cost_budgets", json::object(), R"({"status":"ok"})"},
      {"set_cost_budgets", {{"daily_budget_cents", nullptr}, {"monthly_budget_cents", nullptr}}, R"({"status":"ok"})"},
      {"set_cost_budgets", {{"daily_budget_cents", 500}, {"monthly_budget_cents", -1}}, R"({"status":"ok"})"},
      {"get_budget_status", {},
       R"({"daily_budget_cents":null,"daily_spent_cents":0,"monthly_budget_cents":null,"monthly_spent_cents":0})"},
      {"get_task_history", {}, R"({"tasks":[],"total":0})"},
      {"get_task_history", {{"limit", nullptr}}, R"({"tasks":[],"total":0})"},
      {"get_task_history", {{"limit", 10}, {"offset", 20}}, R"({"tasks":[],"total":0})"},
      {"connections_status", {}, R"({"connections":[],"total_available":0,"total_connected":0})"},
      {"telemetry_track_app_ready", {}, R"({"status":"ok"})"},
      {"telemetry_fetch_analytics", {}, R"({"events":[],"total":0})"},
      {"telemetry_fetch_analytics", {{"admin_key", "operator-key"}}, R"({"events":[],"total":0})"},
      {"snaptrade_has_credentials", {}, R"({"client_id_preview":null,"configured":false,"user_registered":false})"},
      {"snaptrade_clear_credentials", {}, R"({"status":"cleared"})"},
      {"snaptrade_list_authorizations", {}, R"({"authorizations":[]})"},
      {"snaptrade_get_auto_trade", {}, R"({"enabled":false})"},
      {"snaptrade_get_auto_trade", {{"broker_slug", nullptr}}, R"({"enabled":false})"},
      {"snaptrade_set_auto_trade", {{"enabled", true}}, R"({"enabled":false,"status":"ok"})"},
      {"mcp_list", {}, R"({"servers":[]})"},
      {"mcp_list_providers", {{"query", "x"}}, R"([])"},
      {"mcp_list_registry", {{"limit", 0}}, R"({"entries":[],"total":0})"},
      {"mcp_list_registry", {{"limit", nullptr}}, R"({"entries":[],"total":0})"},
      {"mcp_get_tools_detailed", {{"name", "n"}}, R"({"tools":[]})"},
  };
  for (const FixedAnswer& c : cases) {
    const auto answer = invoke_and_wait(app_, c.command, c.args);
    // The message carries the arguments as well as the name, because several commands appear in
    // more than one row.
    ASSERT_TRUE(answer.ok) << c.command << " " << c.args.dump() << ": " << answer.body.dump();
    // Comparing the dumped text is stricter than comparing JSON values, where 0 and 0.0 are equal.
    EXPECT_EQ(answer.body.dump(), c.answer) << c.command << " " << c.args.dump();
  }
  // Nothing is kept between calls.
  invoke_and_wait(app_, "set_cost_budgets", {{"daily_budget_cents", 100}});
  // The 100 cents accepted just before do not come back.
  EXPECT_TRUE(invoke_and_wait(app_, "get_budget_status").body["daily_budget_cents"].is_null());
}

// Each row carries arguments that pass the checks, so the refusal comes from the command itself.
// "env" is given as a number in one row and as text in another, and neither is an argument error.
TEST_F(CommandTableTest, UnavailableModulesRejectWithTheirTexts) {
  const std::string snaptrade = "SnapTrade module not yet available in this build.";
  const std::string mcp = "MCP module not yet available in this build.";
  const std::string oauth = "OAuth module not yet available in this build.";
  // FixedAnswer is reused for its command and arguments. Its answer stays empty and is not read
  // here; the expected text is the second half of the pair.
  const std::pair<FixedAnswer, std::string> cases[] = {
      {{"snaptrade_save_credentials", {{"client_id", "a"}, {"consumer_key", "b"}}, ""}, snaptrade},
      {{"snaptrade_start_connect", {{"broker_slug", "x"}, {"app", 1}}, ""}, snaptrade},
      {{"snaptrade_remove_authorization", {{"authorization_id", "a"}}, ""}, snaptrade},
      {{"mcp_add_http", {{"name", "n"}, {"url", "u"}}, ""}, mcp},
      {{"mcp_add_local", {{"name", "n"}, {"command", "c"}, {"env", 5}}, ""}, mcp},
      {{"mcp_add_local", {{"name", "n"}, {"command", "c"}, {"args", {"a"}}, {"env", "s"}}, ""}, mcp},
      {{"mcp_save_api_key", {{"provider_id", "p"}, {"api_key", "k"}}, ""}, mcp},
      {{"mcp_connect_and_register", {{"name", "n"}}, ""}, mcp},
      {{"mcp_disconnect_and_unregister", {{"name", "n"}}, ""}, mcp},
      {{"mcp_test_tool", {{"server_name", "s"}, {"tool_name", "t"}, {"args", {1, 2}}}, ""}, mcp},
      {{"mcp_approve_command", {{"name", "n"}}, ""}, mcp},
      {{"oauth_start", {{"provider_id", "p"}}, ""}, oauth},
      {{"oauth_complete_from_poll", {{"provider_id", "p"}, {"poll_token", "t"}}, ""}, oauth},
  };
  for (const auto& [call, text] : cases) {
    const auto answer = invoke_and_wait(app_, call.command, call.args);
    EXPECT_FALSE(answer.ok) << call.command;
    EXPECT_EQ(answer.error(), text) << call.command;
  }
}

// Commands that would refuse or answer with a fixed value anyway must still name the bad argument
// first. mcp_add_local with the args ["a", 7] reports `args`, not the missing MCP module.
TEST_F(CommandTableTest, ArgumentErrorsComeBeforeTheBody) {
  struct Case {
    const char* command;
    json args;
    const char* key;  // the key the error names
  };
  // The large numbers lie one past a range: 9223372036854775808 is 2^63, too big for a signed
  // 64-bit integer, and 4294967296 is 2^32, too big for an unsigned 32-bit one. Where two
  // arguments are wrong, the error names the one the command reads first: a missing suggestion_id
  // wins over an action of the wrong type.
  const Case cases[] = {
      {"set_cost_budgets", {{"daily_budget_cents", 2.5}}, "daily_budget_cents"},
      {"set_cost_budgets", {{"daily_budget_cents", "500"}, {"monthly_budget_cents", 2.5}}, "daily_budget_cents"},
      {"set_cost_budgets", {{"daily_budget_cents", json::parse("9223372036854775808")}}, "daily_budget_cents"},
      {"get_task_history", {{"limit", -1}}, "limit"},
      {"get_task_history", {{"limit", 4294967296}}, "limit"},
      {"get_task_history", {{"offset", 2.5}}, "offset"},
      {"delete_memory", {{"memory_id", 7}}, "memory_id"},
      {"delete_playbook", json::object(), "playbook_id"},
      {"review_memory_suggestion", {{"action", 3}}, "suggestion_id"},
      {"snaptrade_set_auto_trade", json::object(), "enabled"},
      {"snaptrade_set_auto_trade", {{"enabled", "yes"}}, "enabled"},
      {"snaptrade_remove_authorization", {{"authorization_id", 42}}, "authorization_id"},
      {"mcp_list_registry", {{"exclude_official", "true"}}, "exclude_official"},
      {"mcp_list_registry", {{"limit", 2.5}}, "limit"},
      {"mcp_add_local", {{"name", "n"}, {"command", "c"}, {"args", {"a", 7}}}, "args"},
      {"open_external", json::object(), "url"},
      // The certificate's path is read before the application id.
      {"teller_save_credentials", json::object(), "zip_path"},
      {"teller_save_credentials", {{"app_id", "app_1"}}, "zip_path"},
      {"teller_save_credentials", {{"zip_path", "/tmp/teller.zip"}}, "app_id"},
      {"teller_remove_enrollment", {{"state", "from the page"}}, "enrollment_id"},
  };
  for (const Case& c : cases) {
    const auto answer = invoke_and_wait(app_, c.command, c.args);
    ASSERT_FALSE(answer.ok) << c.command << " " << c.args.dump();
    const std::string prefix =
        "invalid args `" + std::string(c.key) + "` for command `" + std::string(c.command) + "`: ";
    // Searching backwards from position 0 can match at the very start and nowhere else, so 0 means
    // "begins with". The reason after the colon is left open; the key and the command are fixed,
    // as in "invalid args `limit` for command `get_task_history`: ".
    EXPECT_EQ(answer.error().rfind(prefix, 0), 0u) << c.command << ": " << answer.error();
  }
}

TEST(CommandTable, AStateThatNoOneRegisteredStopsTheStart) {
  // A type local to this test, so no other code can have registered a state of it.
  struct Unregistered {};
  // The first row needs no state and must be passed over, so the error has to name the second. The
  // handlers are null because the check looks at the declared arguments and runs no command.
  const host::CommandSpec table[] = {
      {"needs_nothing", {host::arg::text("a")}, nullptr},
      {"needs_it", {host::arg::injected("app"), host::arg::state<Unregistered>("state")}, nullptr},
  };
  host::StateRegistry states;
  const Status checked = host::check_states(table, states);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "command `needs_it` needs the state `state`, which is not registered");
  // Registering the state is the one change between the two checks, so the same table now passes.
  states.manage(Unregistered{});
  EXPECT_TRUE(host::check_states(table, states).ok());
}

// Walks the real table, so a new command is covered without touching this test. "memory_id"
// passes; "memoryId" would fail at its capital I.
TEST(CommandTable, EveryArgumentKeyIsSnakeCase) {
  for (const auto& command : command_table()) {
    for (const auto& spec : command.arg_specs()) {
      for (char c : spec.key) {
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << command.name << " " << spec.key;
      }
    }
  }
}

}  // namespace
}  // namespace wexo
