/*
 * Carries out the page's workspace and member commands on the store and syncs the same data with
 * the cloud copy. The commands make their store calls in turn and give back the first failure as
 * their error. The merge works the other way: it walks from the payload to its entries to their
 * members, and each level adds its failures to one shared list, so that one bad entry does not
 * stop the rest. A workspace is written before its members, which are stored under its id.
 */
#include "teller/household.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "common/text.h"
#include "common/uuid.h"
#include "teller/cache/households.h"

namespace wexo::teller::household {
namespace {

namespace store = ::wexo::teller::cache;

// Compared exactly by member_invite: "Admin" fails, and so does "owner", which needs no check of
// its own there.
constexpr std::string_view kRoles[] = {"admin", "member", "viewer"};

json ok() { return json{{"ok", true}}; }

Result<json> ok_or(Status done) {
  if (!done) return std::move(done).take_error();
  return ok();
}

// " Owner " is trimmed and lowered to "owner" and counts; "co-owner" does not.
bool is_owner_role(std::string_view role) { return ascii_lower(trim(role)) == "owner"; }

// Member `key` of `object`, or null when `object` is not an object or lacks it.
const json& member_of(const json& object, std::string_view key) {
  // Static, so that the returned reference stays valid after the call; the reference to a found
  // member lives only as long as `object` does.
  static const json kAbsent;
  if (!object.is_object()) return kAbsent;
  const auto found = object.find(key);
  return found == object.end() ? kAbsent : *found;
}

// The pulled member's fields, each text with its default.
struct PulledMember {
  std::string id;
  std::string user_id;
  std::string display_name;
  std::string role;
  std::string status;
};

PulledMember read_pulled_member(const json& member) {
  return {text_member(member, "id"), text_member(member, "user_id"), text_member(member, "display_name"),
          text_member(member, "role", "member"), text_member(member, "status", "invited")};
}

// Merges one pulled member into workspace `workspace_id`, adding what fails
// to `errors`.
void merge_member(const std::string& workspace_id, const json& pulled, std::vector<std::string>& errors) {
  const PulledMember m = read_pulled_member(pulled);
  // With neither id there is nothing to know the member by, so it is passed over without an error.
  if (m.id.empty() && m.user_id.empty()) return;
  const bool owner_role = is_owner_role(m.role);
  // Members are matched by user, not by member id: if user "u7" is stored here as "a1" and the
  // copy calls the member "b9", then "a1" is updated and "b9" is not used.
  const std::optional<std::string> local_id = store::find_member_id_by_workspace_user(workspace_id, m.user_id);
  if (owner_role) errors.push_back("member role " + local_id.value_or(m.id) + ": " + owner_role_refusal(m.role));

  if (local_id) {
    // An absent role leaves the stored one alone, so a refused "owner" still lets the name and the
    // status through.
    const std::optional<std::string_view> role = owner_role ? std::nullopt : std::optional<std::string_view>(m.role);
    if (Status updated = store::update_member(*local_id, m.display_name, role, m.status); !updated) {
      errors.push_back("member update " + *local_id + ": " + updated.error());
    }
    return;
  }
  const std::string member_id = m.id.empty() ? new_uuid_v4() : m.id;
  auto invited =
      store::invite_member(member_id, workspace_id, m.user_id, m.display_name, owner_role ? "member" : m.role);
  if (!invited) {
    errors.push_back("member invite " + member_id + ": " + invited.error());
    return;
  }
  if (m.status != "active") return;
  // invite_member takes no status, so an active member needs this second write. It goes to the id
  // that the store answered, which is the existing member's when the workspace already had the
  // user.
  if (Status activated = store::update_member(*invited, std::nullopt, std::nullopt, "active"); !activated) {
    errors.push_back("member activate " + member_id + ": " + activated.error());
  }
}

// Creates or renames the pulled entry's workspace and merges its members;
// true when the workspace was written.
bool merge_entry(const json& entry, const std::set<std::string>& local_ids, std::vector<std::string>& errors) {
  const json& workspace = member_of(entry, "workspace");
  const std::string workspace_id = text_member(workspace, "workspace_id");
  const std::string name = text_member(workspace, "name");
  // An entry without an id or a name is skipped whole, members included; it is neither counted nor
  // reported.
  if (workspace_id.empty() || name.empty()) return false;
  const Status written = local_ids.contains(workspace_id)
                             ? store::update_workspace(workspace_id, name)
                             : store::create_workspace(workspace_id, name, text_member(workspace, "owner_user_id"));
  if (!written) {
    errors.push_back("workspace " + workspace_id + ": " + written.error());
    return false;
  }
  const json& members = member_of(entry, "members");
  if (members.is_array()) {
    for (const json& member : members) merge_member(workspace_id, member, errors);
  }
  // Member failures only add to `errors`; the workspace still counts as merged.
  return true;
}

}  // namespace

std::string owner_role_refusal(std::string_view role) {
  return "Role '" + std::string(role) + "' cannot be granted: a workspace's owner is the user who created it";
}

Result<json> workspace_list() {
  auto workspaces = store::list_workspaces();
  if (!workspaces) return std::move(workspaces).take_error();
  return json{{"ok", true}, {"workspaces", std::move(*workspaces)}};
}

Result<json> workspace_create(std::string_view name, std::string_view owner_user_id) {
  const std::string_view trimmed = trim(name);
  if (trimmed.empty()) return fail(std::string(kNameRequired));
  const std::string workspace_id = new_uuid_v4();
  if (Status created = store::create_workspace(workspace_id, trimmed, owner_user_id); !created) {
    return std::move(created).take_error();
  }
  // The store answers the id of the member row, which the activation below needs; an invitation
  // alone does not make the owner active.
  auto owner = store::invite_member(new_uuid_v4(), workspace_id, owner_user_id, "Owner", "admin");
  if (!owner) return std::move(owner).take_error();
  if (Status active = store::update_member(*owner, std::nullopt, std::nullopt, "active"); !active) {
    return std::move(active).take_error();
  }
  return json{{"ok", true}, {"workspace_id", workspace_id}};
}

Result<json> workspace_update(std::string_view workspace_id, std::string_view name) {
  return ok_or(store::update_workspace(workspace_id, name));
}

Result<json> workspace_delete(std::string_view workspace_id) { return ok_or(store::delete_workspace(workspace_id)); }

Result<json> member_list(std::string_view workspace_id) {
  auto members = store::list_workspace_members(workspace_id);
  if (!members) return std::move(members).take_error();
  return json{{"ok", true}, {"members", std::move(*members)}};
}

Result<json> member_invite(std::string_view workspace_id, std::string_view user_id, std::string_view display_name,
                           std::string_view role) {
  if (trim(workspace_id).empty()) return fail(std::string(kWorkspaceIdRequired));
  if (trim(user_id).empty()) return fail(std::string(kUserIdRequired));
  const std::string_view stored_role = role.empty() ? std::string_view("member") : role;
  // Tests the role after the default is filled in, so an empty one passes; the message quotes the
  // role as given.
  if (std::find(std::begin(kRoles), std::end(kRoles), stored_role) == std::end(kRoles)) {
    return fail("Invalid role '" + std::string(role) + "': must be admin, member, or viewer");
  }
  auto stored = store::invite_member(new_uuid_v4(), workspace_id, user_id, display_name, stored_role);
  if (!stored) return std::move(stored).take_error();
  return json{{"ok", true}, {"member_id", std::move(*stored)}};
}

Result<json> member_update(std::string_view member_id, const json& patch) {
  const std::optional<std::string_view> display_name = find_text(patch, "display_name");
  const std::optional<std::string_view> role = find_text(patch, "role");
  const std::optional<std::string_view> status = find_text(patch, "status");
  // Checked before the store is touched, so a refused role also holds back the patch's name and
  // status.
  if (role && is_owner_role(*role)) return fail(owner_role_refusal(*role));
  return ok_or(store::update_member(member_id, display_name, role, status));
}

Result<json> member_remove(std::string_view member_id) { return ok_or(store::remove_member(member_id)); }

Result<json> build_sync_payload() {
  auto workspaces = store::list_workspaces();
  if (!workspaces) return std::move(workspaces).take_error();
  auto members = store::list_all_members_by_workspace();
  if (!members) return std::move(members).take_error();
  json entries = json::array();
  for (json& workspace : *workspaces) {
    // Looked up before the workspace is moved into its entry below, after which its id could no
    // longer be read. A workspace without a group gets an empty array, not null.
    const auto group = members->find(workspace["workspace_id"].get<std::string>());
    json list = group == members->end() ? json::array() : json(std::move(group->second));
    entries.push_back({{"workspace", std::move(workspace)}, {"members", std::move(list)}});
  }
  return json{{"version", 1}, {"workspaces", std::move(entries)}};
}

json merge_sync_payload(const json& answer) {
  const json& entries = member_of(answer, "workspaces");
  // An answer without a list, such as null, counts as a merge of nothing and not as a failure.
  if (!entries.is_array()) return json{{"ok", true}, {"merged_workspaces", 0}};

  // Taken once: a workspace that this merge creates is not in it, so a
  // second entry with its id tries to create it again and reports the clash.
  std::vector<std::string> errors;
  std::set<std::string> local_ids;
  if (auto listed = store::list_workspaces(); listed) {
    for (const json& workspace : *listed) local_ids.insert(workspace["workspace_id"].get<std::string>());
  } else {
    // The merge goes on with no known ids, so every complete entry is then tried as a create.
    errors.push_back("workspace list: " + listed.error());
  }
  int merged = 0;
  for (const json& entry : entries) {
    // Of three entries, one written, one without a name and one whose write fails, `merged` ends
    // at 1 and, with no member failures, `errors` holds one text.
    if (merge_entry(entry, local_ids, errors)) ++merged;
  }
  json result = {{"ok", true}, {"merged_workspaces", merged}};
  if (!errors.empty()) result["partial_errors"] = errors;
  return result;
}

}  // namespace wexo::teller::household
