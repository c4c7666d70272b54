// Commands of features that this build does not carry: saved memories,
// playbooks, learnings, cost budgets, task history, connections, telemetry,
// brokerage (SnapTrade), tool servers (MCP) and OAuth connections.
//
// The page has screens for them, so each command reads its arguments like
// any other and then answers a fixed value, or rejects with a text naming the
// missing module. None stores, reads or sends anything, and no answer
// depends on an argument's value.
#pragma once

#include "host/call.h"

namespace wexo::commands::stubs {

// {"memories": []}. Never rejects, like each handler below whose name does not end in
// "_unavailable".
Result<json> list_memories(const host::Call&);
// {"status": "deleted"} for delete_memory, delete_playbook and delete_learning. The id is not
// looked up, so one that was never listed gets the same answer.
Result<json> deleted(const host::Call&);
Result<json> list_memory_suggestions(const host::Call&);
// {"status": "ok"} for review_memory_suggestion, set_cost_budgets and telemetry_track_app_ready.
// It confirms without keeping anything: after set_cost_budgets with 500 cents a day,
// get_budget_status still answers null.
Result<json> status_ok(const host::Call&);
// Four counts, all 0, which agree with the empty lists that the memory, suggestion, playbook and
// learning commands give. A change to one of those lists needs the matching count changed too.
Result<json> get_memory_dashboard(const host::Call&);
Result<json> list_playbooks(const host::Call&);
Result<json> list_learnings(const host::Call&);
// {"daily_budget_cents": null, "daily_spent_cents": 0} and the same pair for the month.
Result<json> get_budget_status(const host::Call&);
// {"tasks": [], "total": 0} for any "limit" and "offset", so the total agrees with the empty page.
Result<json> get_task_history(const host::Call&);
Result<json> connections_status(const host::Call&);
Result<json> telemetry_fetch_analytics(const host::Call&);

// "configured" and "user_registered" are false and the preview is null. This stays true to the
// rest, since snaptrade_save_credentials rejects.
Result<json> snaptrade_has_credentials(const host::Call&);
Result<json> snaptrade_clear_credentials(const host::Call&);
Result<json> snaptrade_list_authorizations(const host::Call&);
Result<json> snaptrade_get_auto_trade(const host::Call&);
// {"enabled": false, "status": "ok"}. The request succeeds even when "enabled" was true, so a
// caller has to read "enabled" in the reply to learn the real setting.
Result<json> snaptrade_set_auto_trade(const host::Call&);
// Rejects for saving credentials, starting a connection and removing an authorization.
Result<json> snaptrade_unavailable(const host::Call&);
Result<json> mcp_list(const host::Call&);
// A bare [], so a caller reads the reply itself and not a key of it.
Result<json> mcp_list_providers(const host::Call&);
Result<json> mcp_list_registry(const host::Call&);
// {"tools": []} for any server name, including one that mcp_list does not give.
Result<json> mcp_get_tools_detailed(const host::Call&);
// Rejects for the seven MCP commands that would add, connect, disconnect, test or approve
// something; the four that only read answer with empty lists.
Result<json> mcp_unavailable(const host::Call&);
Result<json> oauth_unavailable(const host::Call&);

namespace arg = host::arg;

// Each row ties a command name to its arguments and its handler. Several names share one handler,
// so changing what a handler answers changes each command that points to it; to give one command a
// reply of its own, point its row to a new function. The handlers ignore the call, which leaves
// these rows as the only place here where argument names and types are stated.
inline constexpr host::CommandSpec kCommands[] = {
    // Assistant features.
    {"list_memories", {}, list_memories},
    {"delete_memory", {arg::text("memory_id")}, deleted},
    {"list_memory_suggestions", {}, list_memory_suggestions},
    {"review_memory_suggestion", {arg::text("suggestion_id"), arg::text("action")}, status_ok},
    {"get_memory_dashboard", {}, get_memory_dashboard},
    {"list_playbooks", {}, list_playbooks},
    {"delete_playbook", {arg::text("playbook_id")}, deleted},
    {"list_learnings", {}, list_learnings},
    {"delete_learning", {arg::text("learning_id")}, deleted},
    {"set_cost_budgets", {arg::opt_i64("daily_budget_cents"), arg::opt_i64("monthly_budget_cents")}, status_ok},
    {"get_budget_status", {}, get_budget_status},
    {"get_task_history", {arg::opt_u32("limit"), arg::opt_u32("offset")}, get_task_history},
    {"connections_status", {}, connections_status},
    {"telemetry_track_app_ready", {}, status_ok},
    {"telemetry_fetch_analytics", {}, telemetry_fetch_analytics},

    // Brokerage, tool-server and OAuth connections.
    {"snaptrade_has_credentials", {}, snaptrade_has_credentials},
    {"snaptrade_save_credentials", {arg::text("client_id"), arg::text("consumer_key")}, snaptrade_unavailable},
    {"snaptrade_clear_credentials", {}, snaptrade_clear_credentials},
    {"snaptrade_list_authorizations", {}, snaptrade_list_authorizations},
    {"snaptrade_start_connect", {arg::injected("app"), arg::text("broker_slug")}, snaptrade_unavailable},
    {"snaptrade_remove_authorization", {arg::text("authorization_id")}, snaptrade_unavailable},
    {"snaptrade_get_auto_trade", {arg::opt_text("broker_slug")}, snaptrade_get_auto_trade},
    {"snaptrade_set_auto_trade", {arg::flag("enabled"), arg::opt_text("broker_slug")}, snaptrade_set_auto_trade},
    {"mcp_list", {}, mcp_list},
    {"mcp_list_providers", {arg::opt_text("query"), arg::opt_text("category")}, mcp_list_providers},
    {"mcp_list_registry",
     {arg::opt_text("query"), arg::opt_flag("exclude_official"), arg::opt_u32("limit"), arg::opt_u32("offset")},
     mcp_list_registry},
    {"mcp_get_tools_detailed", {arg::text("name")}, mcp_get_tools_detailed},
    {"mcp_add_http", {arg::text("name"), arg::text("url"), arg::opt_text("oauth_provider_id")}, mcp_unavailable},
    {"mcp_add_local", {arg::text("name"), arg::text("command"), arg::opt_text_list("args"), arg::opt_value("env")}, mcp_unavailable},
    {"mcp_save_api_key", {arg::text("provider_id"), arg::text("api_key")}, mcp_unavailable},
    {"mcp_connect_and_register", {arg::text("name")}, mcp_unavailable},
    {"mcp_disconnect_and_unregister", {arg::text("name")}, mcp_unavailable},
    {"mcp_test_tool", {arg::text("server_name"), arg::text("tool_name"), arg::opt_value("args")}, mcp_unavailable},
    {"mcp_approve_command", {arg::text("name")}, mcp_unavailable},
    {"oauth_start", {arg::text("provider_id"), arg::injected("app")}, oauth_unavailable},
    {"oauth_complete_from_poll", {arg::text("provider_id"), arg::text("poll_token")}, oauth_unavailable},
};

}  // namespace wexo::commands::stubs
