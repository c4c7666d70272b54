/*
 * Keeps household workspaces and their members in two tables and turns their rows into JSON
 * objects. Simple writes and the list reads go through the db_ helpers in one call. Deleting a
 * workspace, inviting and updating a member take the connection themselves, because they run
 * several statements or read a row back. Invitations rely on the pair of workspace and user being
 * unique, which is also why a lookup by that pair expects one id at most.
 */
#include "teller/cache/households.h"

#include <utility>

#include "teller/cache/record_columns.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// Ends in a space because the list functions append their WHERE or ORDER BY straight to it. A
// column added or moved here needs the same change in kMemberRecord.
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
    "ON CONFLICT(workspace_id, user_id) DO UPDATE SET display_name = excluded.display_name, role = excluded.role "
    "RETURNING id";

// The columns of kListWorkspaces and kMemberColumns, in order.
constexpr Member kWorkspaceRecord[] = {{"workspace_id"}, {"name"}, {"owner_user_id"}, {"created_at"}};
// Only accepted_at is read as nullable: an invitation does not set it, so a pending member has no
// value there.
constexpr Member kMemberRecord[] = {{"id"},     {"workspace_id"}, {"user_id"},    {"display_name"},
                                     {"role"},   {"status"},       {"invited_at"}, {"accepted_at", Member::TextOrNull}};

Result<json> map_workspace(RowReader& row) { return map_members(row, kWorkspaceRecord); }

Result<json> map_member(RowReader& row) { return map_members(row, kMemberRecord); }

}  // namespace

Result<std::vector<json>> list_workspaces() { return db_read_all(kListWorkspaces, {}, map_workspace); }

Status create_workspace(std::string_view workspace_id, std::string_view name, std::string_view owner_user_id) {
  // A plain INSERT without a conflict clause, so a workspace_id already in use is an error and the
  // stored row stays as it was.
  return db_execute("Failed to create workspace: ",
                    "INSERT INTO household_workspaces (workspace_id, name, owner_user_id, created_at) "
                    "VALUES (?1, ?2, ?3, datetime('now'))",
                    {workspace_id, name, owner_user_id});
}

Status update_workspace(std::string_view workspace_id, std::string_view name) {
  return db_execute("Failed to update workspace: ",
                    "UPDATE household_workspaces SET name = ?2 WHERE workspace_id = ?1", {workspace_id, name});
}

// Uses one held connection for both deletions instead of db_execute, so that they fall into the
// same transaction. A workspace_id without a workspace row still has its members deleted, and the
// call succeeds.
Status delete_workspace(std::string_view workspace_id) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  auto deletion = Transaction::begin(**conn);
  if (!deletion) return fail("Failed to begin transaction: " + deletion.error());
  // Leaving early drops `deletion`, which rolls the transaction back.
  if (Status done = execute(**conn, "Failed to delete members: ",
                            "DELETE FROM household_members WHERE workspace_id = ?1", {workspace_id});
      !done) {
    return done;
  }
  if (Status done = execute(**conn, "Failed to delete workspace: ",
                            "DELETE FROM household_workspaces WHERE workspace_id = ?1", {workspace_id});
      !done) {
    return done;
  }
  // Nothing is final before this commit; when it fails, the caller gets an error and not a
  // half-done deletion.
  if (Status committed = deletion->commit(); !committed) {
    return fail("Failed to commit workspace deletion: " + committed.error());
  }
  return {};
}

// Gets the id from the statement's RETURNING clause, so that one statement both writes the member
// and tells which id is stored. For example, inviting a user with id "m2" who is already member
// "m1" of the workspace gives "m1".
Result<std::string> invite_member(std::string_view id, std::string_view workspace_id, std::string_view user_id,
                                  std::string_view display_name, std::string_view role) {
  constexpr std::string_view kFailed = "Failed to invite member: ";
  auto conn = db();
  if (!conn) return fail(std::string(kFailed) + conn.error());
  auto stmt = prepare_bound(**conn, kInvite, {id, workspace_id, user_id, display_name, role});
  if (!stmt) return fail(std::string(kFailed) + stmt.error());
  // The whole change is made by the first step, which gives the one
  // returned row; the second step ends the statement.
  if (stmt->step() != SQLITE_ROW) return fail(std::string(kFailed) + stmt->error());
  RowReader row(stmt->get());
  // The id is copied into a string of its own here, because the next step ends the life of the
  // column's memory.
  Result<std::string> stored = first_column_text(row);
  if (!stored) return fail(std::string(kFailed) + stored.error());
  // Outside an explicit transaction SQLite commits when the statement finishes, so a failing
  // commit shows here and the id is returned only after it.
  if (stmt->step() != SQLITE_DONE) return fail(std::string(kFailed) + stmt->error());
  return stored;
}

Status update_member(std::string_view id, std::optional<std::string_view> display_name,
                     std::optional<std::string_view> role, std::optional<std::string_view> status) {
  // The value is a reference to a parameter of update_member, so a Change must not outlive the
  // call.
  struct Change {
    const std::optional<std::string_view>& value;
    const char* sql;
    const char* error_prefix;
  };
  // The order of the entries is the order in which the updates run, and so decides which are
  // already applied when one fails.
  const Change changes[] = {
      {display_name, "UPDATE household_members SET display_name = ?2 WHERE id = ?1", "Failed to update member: "},
      {role, "UPDATE household_members SET role = ?2 WHERE id = ?1", "Failed to update member role: "},
      {status, "UPDATE household_members SET status = ?2 WHERE id = ?1", "Failed to update member status: "},
  };
  auto conn = db();
  // With no connection no change has been tried, so the first prefix is used whichever values were
  // given.
  if (!conn) return fail(std::string(changes[0].error_prefix) + conn.error());
  for (const Change& change : changes) {
    // Only an absent value is skipped; an empty string is a value and gets stored. With just a
    // role given, one UPDATE runs, and with nothing given the call succeeds without any.
    if (!change.value) continue;
    if (Status done = execute(**conn, change.error_prefix, change.sql, {id, *change.value}); !done) return done;
  }
  // Reached only after the status itself is stored. The comparison is exact, so "Active" is stored
  // but stamps no time, and a later change to another status leaves accepted_at as it is.
  if (status && *status == "active") {
    return execute(**conn, "Failed to update accepted_at: ",
                   "UPDATE household_members SET accepted_at = datetime('now') WHERE id = ?1", {id});
  }
  return {};
}

Status remove_member(std::string_view id) {
  return db_execute("Failed to remove member: ", "DELETE FROM household_members WHERE id = ?1", {id});
}

Result<std::vector<json>> list_workspace_members(std::string_view workspace_id) {
  const std::string sql = std::string(kMemberColumns) + "WHERE workspace_id = ?1 ORDER BY invited_at, rowid";
  return db_read_all(sql, {workspace_id}, map_member);
}

// Groups in memory after one query. Rows are appended in query order, so each list stays sorted by
// invitation: rows of w1, w2, w1 give w1 two members and w2 one. A workspace without members has
// no entry.
Result<std::map<std::string, std::vector<json>>> list_all_members_by_workspace() {
  const std::string sql = std::string(kMemberColumns) + "ORDER BY invited_at, rowid";
  auto members = db_read_all(sql, {}, map_member);
  if (!members) return std::move(members).take_error();
  std::map<std::string, std::vector<json>> by_workspace;
  for (json& member : *members) {
    // The key is copied out first, as the member object is moved into its list on the next line.
    std::string workspace_id = member["workspace_id"].get<std::string>();
    by_workspace[std::move(workspace_id)].push_back(std::move(member));
  }
  return by_workspace;
}

std::optional<std::string> find_member_id_by_workspace_user(std::string_view workspace_id, std::string_view user_id) {
  auto ids = db_read_all("SELECT id FROM household_members WHERE workspace_id = ?1 AND user_id = ?2",
                         {workspace_id, user_id}, first_column_text);
  // A failed query and an absent member look the same to the caller.
  if (!ids || ids->empty()) return std::nullopt;
  return std::move(ids->front());
}

}  // namespace wexo::teller::cache
