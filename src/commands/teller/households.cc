/*
 * Forwards the household workspace and member commands to the domain code. Creating a workspace is
 * the exception: it first needs the signed-in user's id, which becomes the owner, and stops with
 * an error when there is none. The other commands do not look at the session here.
 */
#include "commands/teller/households.h"

#include <optional>
#include <string>

#include "teller/household.h"
#include "user_data/user_data.h"

namespace wexo::commands::teller {
namespace {

namespace household_domain = wexo::teller::household;

constexpr std::string_view kNoUserId = "The signed-in account has no user id \u2014 please sign in again.";

// The signed-in user's id, from the session's profile.
Result<std::string> signed_in_user_id(CloudState& state) {
  auto client = state->lock();
  // Checked before the profile, so a signed-out user gets the sign-in error and not the message
  // about a missing user id.
  if (Result<std::string> token = client->require_auth(); !token) return std::move(token).take_error();
  // The id is empty in two cases, no loaded profile or a profile without an id, and both end in
  // kNoUserId.
  std::optional<std::string> id =
      client->account_info ? user_data::extract_user_id(*client->account_info) : std::nullopt;
  if (!id) return fail(std::string(kNoUserId));
  return std::move(*id);
}

}  // namespace

Result<json> household_workspace_list(const host::Call&) { return household_domain::workspace_list(); }

Result<json> household_workspace_create(const host::Call& call) {
  // The owner comes from the session, not from an argument, so the page cannot name someone else.
  // The id is returned by value, so the locked client is already released when workspace_create
  // runs.
  Result<std::string> owner = signed_in_user_id(call.state<CloudState>());
  if (!owner) return std::move(owner).take_error();
  return household_domain::workspace_create(call.text("name"), *owner);
}

Result<json> household_workspace_update(const host::Call& call) {
  return household_domain::workspace_update(call.text("workspace_id"), call.text("name"));
}

Result<json> household_workspace_delete(const host::Call& call) {
  return household_domain::workspace_delete(call.text("workspace_id"));
}

Result<json> household_member_list(const host::Call& call) {
  return household_domain::member_list(call.text("workspace_id"));
}

Result<json> household_member_invite(const host::Call& call) {
  // Here "user_id" is an argument naming the person invited, unlike the owner above, who is read
  // from the session.
  return household_domain::member_invite(call.text("workspace_id"), call.text("user_id"), call.text("display_name"),
                                         call.text("role"));
}

Result<json> household_member_update(const host::Call& call) {
  return household_domain::member_update(call.text("member_id"), call.value("patch_json"));
}

Result<json> household_member_remove(const host::Call& call) {
  return household_domain::member_remove(call.text("member_id"));
}

}  // namespace wexo::commands::teller
