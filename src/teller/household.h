// Household workspaces and their members as the page manages them, and the
// two halves of their cloud sync: the payload that is pushed and the merge
// of the copy that is pulled.
//
// Each operation makes its store calls one at a time (no transaction spans
// them, so another command may see a workspace before its owner member) and
// gives the command's reply, every reply object carrying "ok": true, or the
// error text that the page receives unchanged. No role or status is
// consulted here; they are data for the page and the cloud, with one rule:
// the role "owner" (in any case, blanks around it ignored) is never granted,
// since a workspace's owner is the user who created it. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::household {

inline constexpr std::string_view kNameRequired = "Workspace name is required";
inline constexpr std::string_view kWorkspaceIdRequired = "workspace_id is required";
inline constexpr std::string_view kUserIdRequired = "user_id is required";

// The refusal of the role "owner": "Role 'ROLE' cannot be granted: a
// workspace's owner is the user who created it", ROLE as given.
std::string owner_role_refusal(std::string_view role);

// {"ok": true, "workspaces": [...]}, the newest first. Fails with the
// store's error when the list cannot be read at all.
Result<json> workspace_list();

// A new workspace named `name` (trimmed of white space) owned by
// `owner_user_id`, which the caller takes from the signed-in session, with
// the owner as its first member ("Owner", role "admin", made "active").
// Answers {"ok": true, "workspace_id"}. Fails with kNameRequired for a blank
// name, or with the store's error, keeping what the steps before wrote.
Result<json> workspace_create(std::string_view name, std::string_view owner_user_id);

// Renames the workspace (the name as given, empty included); {"ok": true}.
Result<json> workspace_update(std::string_view workspace_id, std::string_view name);

// Deletes the workspace with its members; {"ok": true}.
Result<json> workspace_delete(std::string_view workspace_id);

// {"ok": true, "members": [...]}, the earliest invitation first.
Result<json> member_list(std::string_view workspace_id);

// Invites `user_id` into the workspace with `role` (empty means "member";
// otherwise exactly "admin", "member" or "viewer") and answers {"ok": true,
// "member_id"}: the stored member's id, which is the existing member's when
// the workspace has that user already (its display name and role are then
// replaced, its status and times kept). Fails with kWorkspaceIdRequired,
// kUserIdRequired (ids blank after trimming; they are stored untrimmed),
// "Invalid role 'ROLE': must be admin, member, or viewer", or the store's
// error.
Result<json> member_invite(std::string_view workspace_id, std::string_view user_id, std::string_view display_name,
                           std::string_view role);

// Applies the patch's "display_name", "role" and "status" (each only when
// it is a JSON string; a patch that is not an object changes nothing) and
// answers {"ok": true}; the status "active" stamps the acceptance time.
// Fails with owner_role_refusal before any change, or with the first failing
// store statement's error, the earlier ones applied.
Result<json> member_update(std::string_view member_id, const json& patch);

// Removes the member; {"ok": true}.
Result<json> member_remove(std::string_view member_id);

// The push's body {"version": 1, "workspaces": [{"workspace", "members"},
// ...]}: every workspace, the newest first, with its members in invitation
// order; members of a workspace that does not exist are left out. Fails
// with the store's error when a list cannot be read.
Result<json> build_sync_payload();

// Merges a pulled copy (any JSON value; read in the payload's shape) into
// the store and answers {"ok": true, "merged_workspaces", "partial_errors"
// (only when there are any)}. The copy wins for workspace names and for
// the display name, role and status of members; a workspace's owner comes
// from the copy only when the workspace is created here; nothing is
// deleted. A pulled role "owner" is not granted: an existing member keeps
// its role, a new one becomes "member", and the refusal is listed as
// "member role ID: ...". Never fails: each store failure becomes one entry
// of "partial_errors" and the merge goes on.
json merge_sync_payload(const json& answer);

}  // namespace wexo::teller::household
