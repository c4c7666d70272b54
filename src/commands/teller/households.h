// The household commands of the page: workspaces and their members.
//
// A new workspace is owned by the signed-in cloud user, read from the
// session under CloudState; an "owner_user_id" that the page sends is not
// read. The other commands take no cloud lock.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::teller {

// {"ok": true, "workspaces": [...]}.
Result<json> household_workspace_list(const host::Call& call);
// {"ok": true, "workspace_id"}; rejects with "Not logged in — please sign in
// first." while no user is signed in.
Result<json> household_workspace_create(const host::Call& call);
// {"ok": true}.
Result<json> household_workspace_update(const host::Call& call);
// {"ok": true}.
Result<json> household_workspace_delete(const host::Call& call);
// {"ok": true, "members": [...]}.
Result<json> household_member_list(const host::Call& call);
// {"ok": true, "member_id"}.
Result<json> household_member_invite(const host::Call& call);
// {"ok": true}; "patch_json" is the patch object itself.
Result<json> household_member_update(const host::Call& call);
// {"ok": true}.
Result<json> household_member_remove(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kHouseholdCommands[] = {
    {"household_workspace_list", {}, household_workspace_list},
    {"household_workspace_create", {arg::state<CloudState>("state"), arg::text("name")}, household_workspace_create},
    {"household_workspace_update", {arg::text("workspace_id"), arg::text("name")}, household_workspace_update},
    {"household_workspace_delete", {arg::text("workspace_id")}, household_workspace_delete},
    {"household_member_list", {arg::text("workspace_id")}, household_member_list},
    {"household_member_invite",
     {arg::text("workspace_id"), arg::text("user_id"), arg::text("display_name"), arg::text("role")},
     household_member_invite},
    {"household_member_update", {arg::text("member_id"), arg::value("patch_json")}, household_member_update},
    {"household_member_remove", {arg::text("member_id")}, household_member_remove},
};

}  // namespace wexo::commands::teller
