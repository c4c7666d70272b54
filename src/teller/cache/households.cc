#include "teller/cache/households.h"

#include <initializer_list>
#include <utility>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kMemberColumns =
    "SELECT id, workspace_id, user_id, display_name, role, status, invited_at, accepted_at FROM household_members ";

// The rowid breaks ties between rows stamped within the same second, so
// that rows of one second keep the order in which they were written.
constexpr const char* kListWorkspaces =
    "SELECT workspace_id, name, owner_user_id, created_at FROM household_workspaces "
    "ORDER BY created_at DESC, rowid DESC";

// A re-invitation of a user who is a member already keeps that member's
// id, status and times; a clash with another member's id still fails.
constexpr const char* kInvite =
    "INSERT INTO household_members (id, workspace_id, user_id, display_name, role, status, invited_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 'pending', datetime('now')) "
    "ON CONFLICT(workspace_id, user_id) DO UPDATE SET display_name = excluded.display_name, role = excluded.role";

// `sql` prepared with `texts` bound in order as ?1, ?2, ...; fails with the engine's message.
Result<Statement> prepare_bound(Connection& conn, const char* sql, std::initializer_list<std::string_view> texts) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return stmt;
  int index = 1;
  for (std::string_view text : texts) {
    if (Status bound = stmt->bind_text(index++, text); !bound) return std::move(bound).take_error();
  }
  return stmt;
}

// Runs `sql` once with `texts` bound; fails with the engine's message.
Status run_with_texts(Connection& conn, const char* sql, std::initializer_list<std::string_view> texts) {
  auto stmt = prepare_bound(conn, sql, texts);
  if (!stmt) return std::move(stmt).take_error();
  return stmt->run();
}

// One statement under its own hold of the lock; fails with `error_prefix` and the engine's message.
Status write(const char* error_prefix, const char* sql, std::initializer_list<std::string_view> texts) {
  auto conn = db();
  if (!conn) return fail(error_prefix + conn.error());
  if (Status done = run_with_texts(**conn, sql, texts); !done) return fail(error_prefix + done.error());
  return {};
}

Result<json> map_workspace(RowReader& row) {
  json workspace{{"workspace_id", row.text(0)}, {"name", row.text(1)}, {"owner_user_id", row.text(2)}};
  workspace["created_at"] = row.text(3);
  return row.finish(std::move(workspace));
}

Result<json> map_member(RowReader& row) {
  json member{{"id", row.text(0)}, {"workspace_id", row.text(1)}, {"user_id", row.text(2)}};
  member["display_name"] = row.text(3);
  member["role"] = row.text(4);
  member["status"] = row.text(5);
  member["invited_at"] = row.text(6);
  const auto accepted_at = row.text_or_null(7);
  member["accepted_at"] = accepted_at ? json(*accepted_at) : json(nullptr);
  return row.finish(std::move(member));
}

// The rows of `sql` mapped by `map`, with `texts` bound in order.
Result<std::vector<json>> read_objects(const char* sql, Result<json> (*map)(RowReader&),
                                       std::initializer_list<std::string_view> texts) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = prepare_bound(**conn, sql, texts);
  if (!stmt) return std::move(stmt).take_error();
  std::vector<json> objects;
  read_rows(*stmt, map, [&objects](json object) { objects.push_back(std::move(object)); });
  return objects;
}

}  // namespace

Result<std::vector<json>> list_workspaces() { return read_objects(kListWorkspaces, map_workspace, {}); }

Status create_workspace(std::string_view workspace_id, std::string_view name, std::string_view owner_user_id) {
  return write("Failed to create workspace: ",
               "INSERT INTO household_workspaces (workspace_id, name, owner_user_id, created_at) "
               "VALUES (?1, ?2, ?3, datetime('now'))",
               {workspace_id, name, owner_user_id});
}

Status update_workspace(std::string_view workspace_id, std::string_view name) {
  return write("Failed to update workspace: ", "UPDATE household_workspaces SET name = ?2 WHERE workspace_id = ?1",
               {workspace_id, name});
}

Status delete_workspace(std::string_view workspace_id) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  auto deletion = Transaction::begin(**conn);
  if (!deletion) return fail("Failed to begin transaction: " + deletion.error());
  // Leaving early drops `deletion`, which rolls the transaction back.
  if (Status done = run_with_texts(**conn, "DELETE FROM household_members WHERE workspace_id = ?1", {workspace_id});
      !done) {
    return fail("Failed to delete members: " + done.error());
  }
  if (Status done = run_with_texts(**conn, "DELETE FROM household_workspaces WHERE workspace_id = ?1", {workspace_id});
      !done) {
    return fail("Failed to delete workspace: " + done.error());
  }
  if (Status committed = deletion->commit(); !committed) {
    return fail("Failed to commit workspace deletion: " + committed.error());
  }
  return {};
}

Status invite_member(std::string_view id, std::string_view workspace_id, std::string_view user_id,
                     std::string_view display_name, std::string_view role) {
  return write("Failed to invite member: ", kInvite, {id, workspace_id, user_id, display_name, role});
}

Status update_member(std::string_view id, std::optional<std::string_view> display_name,
                     std::optional<std::string_view> role, std::optional<std::string_view> status) {
  struct Change {
    const std::optional<std::string_view>& value;
    const char* sql;
    const char* error_prefix;
  };
  const Change changes[] = {
      {display_name, "UPDATE household_members SET display_name = ?2 WHERE id = ?1", "Failed to update member: "},
      {role, "UPDATE household_members SET role = ?2 WHERE id = ?1", "Failed to update member role: "},
      {status, "UPDATE household_members SET status = ?2 WHERE id = ?1", "Failed to update member status: "},
  };
  auto conn = db();
  if (!conn) return fail(std::string(changes[0].error_prefix) + conn.error());
  for (const Change& change : changes) {
    if (!change.value) continue;
    if (Status done = run_with_texts(**conn, change.sql, {id, *change.value}); !done) {
      return fail(change.error_prefix + done.error());
    }
  }
  if (status && *status == "active") {
    if (Status done = run_with_texts(**conn, "UPDATE household_members SET accepted_at = datetime('now') WHERE id = ?1",
                                     {id});
        !done) {
      return fail("Failed to update accepted_at: " + done.error());
    }
  }
  return {};
}

Status remove_member(std::string_view id) {
  return write("Failed to remove member: ", "DELETE FROM household_members WHERE id = ?1", {id});
}

Result<std::vector<json>> list_workspace_members(std::string_view workspace_id) {
  const std::string sql = std::string(kMemberColumns) + "WHERE workspace_id = ?1 ORDER BY invited_at, rowid";
  return read_objects(sql.c_str(), map_member, {workspace_id});
}

Result<std::map<std::string, std::vector<json>>> list_all_members_by_workspace() {
  const std::string sql = std::string(kMemberColumns) + "ORDER BY invited_at, rowid";
  auto members = read_objects(sql.c_str(), map_member, {});
  if (!members) return std::move(members).take_error();
  std::map<std::string, std::vector<json>> by_workspace;
  for (json& member : *members) {
    std::string workspace_id = member["workspace_id"].get<std::string>();
    by_workspace[std::move(workspace_id)].push_back(std::move(member));
  }
  return by_workspace;
}

std::optional<std::string> find_member_id_by_workspace_user(std::string_view workspace_id, std::string_view user_id) {
  auto ids = read_objects(
      "SELECT id FROM household_members WHERE workspace_id = ?1 AND user_id = ?2",
      [](RowReader& row) -> Result<json> { return row.finish(json(row.text(0))); }, {workspace_id, user_id});
  if (!ids || ids->empty()) return std::nullopt;
  return ids->front().get<std::string>();
}

}  // namespace wexo::teller::cache
