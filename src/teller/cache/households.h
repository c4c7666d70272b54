// Household workspaces and their members (`household_workspaces`,
// `household_members`).
//
// The store checks no values: ids, names, roles and statuses are stored as
// given. A workspace reads as the JSON object {"workspace_id", "name",
// "owner_user_id", "created_at"}; a member as {"id", "workspace_id",
// "user_id", "display_name", "role", "status", "invited_at", "accepted_at"},
// where "accepted_at" is null until the member is first made "active". Times
// are the database's UTC clock, "YYYY-MM-DD HH:MM:SS".
//
// Writers fail with the texts given below followed by the engine's message.
// Updating and deleting writers do not count the rows they change: an id
// that no row has succeeds and changes nothing. Readers fail with the
// engine's message when their statement cannot be prepared or bound; a row
// that cannot be read is logged and left out. Every operation takes the
// store's lock for its whole run. Thread-safe.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// Every workspace, the most recently created first (creation order breaks a
// tie within one second).
Result<std::vector<json>> list_workspaces();

// A new workspace created now. An existing workspace_id is kept as it is and
// fails with "Failed to create workspace: ".
Status create_workspace(std::string_view workspace_id, std::string_view name, std::string_view owner_user_id);

// Renames the workspace. Fails with "Failed to update workspace: ".
Status update_workspace(std::string_view workspace_id, std::string_view name);

// Deletes the workspace and its members in one database transaction: all or
// nothing. Fails with "Failed to begin transaction: ", "Failed to delete
// members: ", "Failed to delete workspace: " or "Failed to commit workspace
// deletion: ".
Status delete_workspace(std::string_view workspace_id);

// Invites the user to the workspace: a new member with status "pending",
// invited now. When the workspace has that user already, only its
// display_name and role change (its id, status and times stay; `id` is
// dropped). Gives the id of the stored member: `id`, or the existing
// member's. Fails with "Failed to invite member: ", among others when
// another member has `id`.
Result<std::string> invite_member(std::string_view id, std::string_view workspace_id, std::string_view user_id,
                                  std::string_view display_name, std::string_view role);

// Sets each value given, in this order and each as its own statement:
// display_name ("Failed to update member: "), role ("Failed to update member
// role: "), status ("Failed to update member status: "); a status exactly
// "active" then stamps accepted_at with the current time, also again
// ("Failed to update accepted_at: "). The first failure ends the call and
// leaves the statements before it applied.
Status update_member(std::string_view id, std::optional<std::string_view> display_name,
                     std::optional<std::string_view> role, std::optional<std::string_view> status);

// Deletes the member. Fails with "Failed to remove member: ".
Status remove_member(std::string_view id);

// The workspace's members, the earliest invitation first.
Result<std::vector<json>> list_workspace_members(std::string_view workspace_id);

// Every member under its "workspace_id", each list the earliest invitation
// first; members of a workspace that no longer exists are grouped the same.
Result<std::map<std::string, std::vector<json>>> list_all_members_by_workspace();

// The id of the workspace's member for `user_id`, or nothing when there is
// none or the query fails.
std::optional<std::string> find_member_id_by_workspace_user(std::string_view workspace_id, std::string_view user_id);

}  // namespace wexo::teller::cache
