/*
 * Answers each command from constants, without looking at the call. No handler changes any state,
 * so a later read gives the same reply whatever was sent before it. Handlers that return fail()
 * make the page's request reject; the others give empty lists, zero counts or a plain status.
 */
#include "commands/stubs.h"

namespace wexo::commands::stubs {
namespace {

// Built with json::array() because a default json value is null, and the page would then get null
// instead of []. Each reply holds its own copy.
const json kEmpty = json::array();

}  // namespace

Result<json> list_memories(const host::Call&) { return json{{"memories", kEmpty}}; }
Result<json> deleted(const host::Call&) { return json{{"status", "deleted"}}; }
Result<json> list_memory_suggestions(const host::Call&) { return json{{"suggestions", kEmpty}}; }
Result<json> status_ok(const host::Call&) { return json{{"status", "ok"}}; }

Result<json> get_memory_dashboard(const host::Call&) {
  return json{{"learning_count", 0}, {"memory_count", 0}, {"playbook_count", 0}, {"suggestion_count", 0}};
}

Result<json> list_playbooks(const host::Call&) { return json{{"playbooks", kEmpty}}; }
Result<json> list_learnings(const host::Call&) { return json{{"learnings", kEmpty}}; }

// The budgets are null and not 0, which keeps "no budget" apart from a budget of zero cents; the
// amounts spent are plain zeros.
Result<json> get_budget_status(const host::Call&) {
  return json{{"daily_budget_cents", nullptr},
              {"daily_spent_cents", 0},
              {"monthly_budget_cents", nullptr},
              {"monthly_spent_cents", 0}};
}

Result<json> get_task_history(const host::Call&) { return json{{"tasks", kEmpty}, {"total", 0}}; }

Result<json> connections_status(const host::Call&) {
  return json{{"connections", kEmpty}, {"total_available", 0}, {"total_connected", 0}};
}

Result<json> telemetry_fetch_analytics(const host::Call&) { return json{{"events", kEmpty}, {"total", 0}}; }

Result<json> snaptrade_has_credentials(const host::Call&) {
  return json{{"client_id_preview", nullptr}, {"configured", false}, {"user_registered", false}};
}

// Succeeds although nothing is stored: after it, as before it, snaptrade_has_credentials answers
// "configured": false.
Result<json> snaptrade_clear_credentials(const host::Call&) { return json{{"status", "cleared"}}; }
Result<json> snaptrade_list_authorizations(const host::Call&) { return json{{"authorizations", kEmpty}}; }
Result<json> snaptrade_get_auto_trade(const host::Call&) { return json{{"enabled", false}}; }

// Auto-trading cannot be switched on in this build, whatever was asked.
Result<json> snaptrade_set_auto_trade(const host::Call&) { return json{{"enabled", false}, {"status", "ok"}}; }

// A rejection and not a status, so that saving credentials or starting a connection is not taken
// for done.
Result<json> snaptrade_unavailable(const host::Call&) {
  return fail("SnapTrade module not yet available in this build.");
}

Result<json> mcp_list(const host::Call&) { return json{{"servers", kEmpty}}; }
// The reply is the bare array [], unlike the other lists here, which sit under a key of an object.
Result<json> mcp_list_providers(const host::Call&) { return json::array(); }
Result<json> mcp_list_registry(const host::Call&) { return json{{"entries", kEmpty}, {"total", 0}}; }
Result<json> mcp_get_tools_detailed(const host::Call&) { return json{{"tools", kEmpty}}; }
Result<json> mcp_unavailable(const host::Call&) { return fail("MCP module not yet available in this build."); }
Result<json> oauth_unavailable(const host::Call&) { return fail("OAuth module not yet available in this build."); }

}  // namespace wexo::commands::stubs
